#include "platform/heaps.h"

#include <malloc.h>

void shareHeapsAcrossThreads()
{
    // One heap: over 300 loops of use its resident size stayed flat, where two still grew
    // by some MiB every 100 loops. Threads keep small blocks in caches of their own, so
    // they seldom wait for one another.
    mallopt(M_ARENA_MAX, 1);
    // Pictures and stream buffers (a few hundred KiB each) are mapped and given back as they
    // go. Left alone, the threshold rises with the first one freed, and from then on they
    // are carved from the heaps, which they leave in pieces that are never returned.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

void giveBackFreeHeap()
{
    malloc_trim(0);
}
