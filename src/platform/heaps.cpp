#include "platform/heaps.h"

#include <malloc.h>

void shareHeapsAcrossThreads()
{
    // Two heaps: the event thread rarely waits for the backend's threads' allocations, and
    // the freed memory stays in two places instead of one per thread.
    mallopt(M_ARENA_MAX, 2);
}
