#include "platform/heaps.h"

#include <malloc.h>

void shareHeapsAcrossThreads()
{
    // Four heaps. One a thread (the default, up to eight a core) kept some 170 MiB free
    // across them over a long stretch of use, and more of it resident. One made a stream's
    // first picture wait: the 300 MB clip's came 40-60 ms later than with four, where the
    // last stream's teardown and the next one's start meet in that one heap.
    // Threads keep small blocks in caches of their own, so they seldom wait for one another.
    mallopt(M_ARENA_MAX, 4);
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
