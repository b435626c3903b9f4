#include "hashpool.h"

#include <algorithm>
#include <future>
#include <memory>

namespace pelumo {

HashPool::HashPool(std::size_t threads, std::size_t waiting)
    : m_capacity(std::max<std::size_t>(threads, 1) + waiting)
{
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i)
        m_threads.emplace_back([this] { work(); });
}

HashPool::~HashPool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_jobReady.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

bool HashPool::run(const std::function<void()>& job)
{
    // The caller waits below, so the job and what it refers to outlive its run; the promise is
    // the pool thread's, which still touches it as the caller wakes. The place is given back
    // before the caller wakes, so a client that waits for each answer is never refused.
    auto finished = std::make_shared<std::promise<void>>();
    auto done = finished->get_future();
    auto task = [this, &job, finished] {
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(m_mutex);
            --m_taken;
        }
        if (error)
            finished->set_exception(error);
        else
            finished->set_value();
    };
    {
        const std::lock_guard lock(m_mutex);
        if (m_taken >= m_capacity)
            return false;
        ++m_taken;
        m_jobs.emplace_back(std::move(task));
    }
    m_jobReady.notify_one();
    done.get();
    return true;
}

void HashPool::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_jobReady.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Callers wait for their jobs, so the line is run to its end before leaving.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

} // namespace pelumo
