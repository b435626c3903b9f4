#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <thread>
#include <vector>

namespace pelumo {

// The connection pool of one port: a fixed number of workers and a short waiting line. When
// the line is full, the accepting thread waits, so further clients stay in the kernel's
// backlog instead of piling up as threads or memory here.
class BoundedTaskQueue : public httplib::TaskQueue
{
public:
    BoundedTaskQueue(std::size_t workers, std::size_t waiting);
    ~BoundedTaskQueue() override;

    void enqueue(std::function<void()> job) override;
    void shutdown() override;

private:
    void work();

    std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::condition_variable m_spaceFree;
    std::deque<std::function<void()>> m_jobs;
    bool m_shuttingDown = false;
    std::vector<std::thread> m_workers;
};

} // namespace pelumo
