#include "platform/heaps.h"

#include <algorithm>
#include <malloc.h>
#include <mutex>

namespace {

// Over a large clip's stream buffers and pictures (about 20 MiB for 720p), so that what
// one stream frees is there for the next.
constexpr size_t SlackBytes = size_t(48) << 20;

} // namespace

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
    static std::mutex mutex;
    // Free in the heaps just after the last give-back; a fresh process has given none.
    static size_t freeAfter = 0;
    std::lock_guard lock(mutex);
    const size_t free = mallinfo2().fordblks;
    if (free < freeAfter + SlackBytes) {
        freeAfter = std::min(freeAfter, free);
        return;
    }
    malloc_trim(0);
    freeAfter = mallinfo2().fordblks;
}
