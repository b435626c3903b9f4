/*
 * Runs jobs on workers shared between clients, and tells whether another client has a better claim
 * to one.
 */
#include "front/taskqueue.h"

#include <algorithm>

namespace pelumo {

FairTaskQueue::FairTaskQueue(std::size_t workers, std::size_t perClient)
    : m_workers(workers, perClient, [](std::function<void()>& job) { job(); })
{ }

void FairTaskQueue::enqueue(const std::string& client, std::function<void()> job)
{
    m_workers.add(client, std::move(job));
}

bool FairTaskQueue::othersWaiting(const std::string& client)
{
    // Spares the walk over all clients when nothing waits.
    if (m_workers.waiting() == 0)
        return false;
    return m_workers.look([&](const Workers::Line& line) {
        const auto mine = line.clients().find(client);
        const std::size_t running = mine == line.clients().end() ? 0 : mine->second.running;
        // The client itself never counts, as its running jobs aren't fewer than its own. With 2
        // running here and perClient 4, a waiting client running 1 counts, one running 2 doesn't.
        return std::any_of(line.clients().begin(), line.clients().end(), [&](const auto& entry) {
            const Workers::Client& other = entry.second;
            return !other.waiting.empty() && other.running < running
                && other.running < m_workers.perClient();
        });
    });
}

void FairTaskQueue::shutdown()
{
    m_workers.stop();
}

} // namespace pelumo
