#include "front/taskqueue.h"

#include "support/fairturn.h"

#include <algorithm>

namespace pelumo {

FairTaskQueue::FairTaskQueue(std::size_t workers, std::size_t perClient)
    : m_perClient(std::max<std::size_t>(perClient, 1))
{
    for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i)
        m_workers.emplace_back([this] { work(); });
}

FairTaskQueue::~FairTaskQueue()
{
    shutdown();
}

void FairTaskQueue::enqueue(const std::string& client, std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_clients[client].jobs.push_back(std::move(job));
        ++m_waiting;
    }
    m_jobReady.notify_one();
}

bool FairTaskQueue::othersWaiting(const std::string& client)
{
    if (m_waiting == 0)
        return false;
    const std::lock_guard lock(m_mutex);
    const auto mine = m_clients.find(client);
    const std::size_t running = mine == m_clients.end() ? 0 : mine->second.running;
    return std::any_of(m_clients.begin(), m_clients.end(), [&](const auto& entry) {
        const Client& other = entry.second;
        return !other.jobs.empty() && other.running < running && other.running < m_perClient;
    });
}

void FairTaskQueue::shutdown()
{
    {
        const std::lock_guard lock(m_mutex);
        m_shuttingDown = true;
    }
    m_jobReady.notify_all();
    for (auto& worker : m_workers) {
        if (worker.joinable())
            worker.join();
    }
}

FairTaskQueue::Clients::iterator FairTaskQueue::next()
{
    return nextInTurn(m_clients, [this](const Client& client) {
        return !client.jobs.empty() && client.running < m_perClient;
    });
}

void FairTaskQueue::work()
{
    for (;;) {
        std::function<void()> job;
        // A rehash moves no element, and only the last of a client's running jobs erases it.
        Clients::value_type* client = nullptr;
        {
            std::unique_lock lock(m_mutex);
            // Waiting jobs still run (and close their connections) before the worker leaves;
            // those of a client at its limit start as its running ones end.
            Clients::iterator found;
            m_jobReady.wait(lock, [&] {
                found = next();
                return found != m_clients.end() || (m_shuttingDown && m_waiting == 0);
            });
            if (found == m_clients.end())
                return;
            client = &*found;
            job = std::move(client->second.jobs.front());
            client->second.jobs.pop_front();
            --m_waiting;
            ++client->second.running;
            client->second.lastStarted = ++m_starts;
        }
        job();
        const std::lock_guard lock(m_mutex);
        if (--client->second.running == 0 && client->second.jobs.empty())
            m_clients.erase(m_clients.find(client->first));
    }
}

} // namespace pelumo
