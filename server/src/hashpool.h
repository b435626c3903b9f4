#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pelumo {

// A few threads for password hashing. Each hash holds 64 MiB and a core for tens of
// milliseconds, so on the request threads a flood of log-ins would take every thread and
// memory without bound. Here at most `threads` hashes run, a short line waits, and work beyond
// that is refused at once, so the caller can answer "busy".
class HashPool
{
public:
    HashPool(std::size_t threads, std::size_t waiting);
    ~HashPool();
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    // Runs job on a pool thread and returns once it has run, rethrowing what it threw; false,
    // without running it, when every thread is busy and the line is full.
    [[nodiscard]] bool run(const std::function<void()>& job);

private:
    void work();

    std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::deque<std::function<void()>> m_jobs;
    std::size_t m_taken = 0; // jobs waiting or running
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace pelumo
