/*
 * Runs connection jobs on a fixed set of threads that take them from a bounded queue in arrival
 * order. Adding a job blocks the caller while the queue is full, and taking one wakes a blocked
 * caller. After shutdown begins, the workers empty the queue before they end.
 */
#include "taskqueue.h"

#include <algorithm>

namespace pelumo {

BoundedTaskQueue::BoundedTaskQueue(std::size_t workers, std::size_t waiting)
    : m_capacity(std::max<std::size_t>(waiting, 1))
{
    for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i)
        m_workers.emplace_back([this] { work(); });
}

BoundedTaskQueue::~BoundedTaskQueue()
{
    shutdown();
}

void BoundedTaskQueue::enqueue(std::function<void()> job)
{
    {
        std::unique_lock lock(m_mutex);
        m_spaceFree.wait(lock, [this] { return m_jobs.size() < m_capacity || m_shuttingDown; });
        m_jobs.push_back(std::move(job));
    }
    m_jobReady.notify_one();
}

void BoundedTaskQueue::shutdown()
{
    {
        const std::lock_guard lock(m_mutex);
        m_shuttingDown = true;
    }
    m_jobReady.notify_all();
    m_spaceFree.notify_all();
    for (auto& worker : m_workers) {
        // The destructor runs this again after an explicit shutdown; threads already joined are no
        // longer joinable and are passed over.
        if (worker.joinable())
            worker.join();
    }
}

void BoundedTaskQueue::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_jobReady.wait(lock, [this] { return m_shuttingDown || !m_jobs.empty(); });
            // Queued connections still get served (and closed) before the worker leaves.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        m_spaceFree.notify_one();
        // Runs without the lock, so other workers and enqueue can go on meanwhile.
        job();
    }
}

} // namespace pelumo
