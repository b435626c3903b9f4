#include "platform/heaps.h"

#include <malloc.h>

void shareHeapsAcrossThreads()
{
    // Two heaps: the event thread rarely waits for the backend's threads' allocations, and
    // what they free stays in two places instead of one per thread.
    mallopt(M_ARENA_MAX, 2);
    // Pictures and stream buffers (a few hundred KiB each) are mapped and given back as they
    // go. Left alone, the threshold rises with the first one freed, and from then on they
    // are carved from the heaps, which they leave in pieces that are never returned.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}
