#include "platform/heaps.h"

#include <malloc.h>

void shareHeapsAcrossThreads()
{
    // One heap: over 300 loops of use its resident size stayed flat, where two still grew
    // by some MiB every 100 loops. Threads keep small blocks in caches of their own, so
    // they seldom wait for one another.
    mallopt(M_ARENA_MAX, 1);
    // Only blocks of 4 MiB or more are mapped and given back as they go. A lower bound maps
    // every picture and stream buffer afresh, and each is faulted in page by page: a
    // 300 MB clip's first picture (its frames are 1.2 MB each) came 25 ms later at 256 KiB.
    // A fixed bound all the same, so the threshold does not rise with the first block freed.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
}

void giveBackFreeHeap()
{
    malloc_trim(0);
}
