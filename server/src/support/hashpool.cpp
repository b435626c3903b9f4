#include "support/hashpool.h"

#include "support/fairturn.h"

#include <algorithm>
#include <future>
#include <sys/resource.h>
#include <unistd.h>

namespace pelumo {
namespace {

// Added to the nice value of each hashing thread.
constexpr int hashNiceness = 5;

} // namespace

struct HashPool::Task
{
    const std::function<void()>& job;
    // True once run, false when its place went to another client.
    std::promise<bool> outcome;
};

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

bool HashPool::run(const std::string& client, const std::function<void()>& job)
{
    // The caller waits below, so the job and what it refers to outlive its run; the task is
    // shared with the pool thread, which still touches it as the caller wakes.
    auto task = std::make_shared<Task>(Task { job, {} });
    auto outcome = task->outcome.get_future();
    {
        const std::lock_guard lock(m_mutex);
        if (m_taken >= m_capacity && !takePlaceFromBusiest(client))
            return false;
        ++m_taken;
        m_clients[client].waiting.push_back(task);
    }
    m_jobReady.notify_one();
    return outcome.get();
}

bool HashPool::takePlaceFromBusiest(const std::string& client)
{
    const auto mine = m_clients.find(client);
    const std::size_t held = mine == m_clients.end() ? 0 : mine->second.places();
    auto busiest = m_clients.end();
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (!it->second.waiting.empty()
            && (busiest == m_clients.end() || it->second.places() > busiest->second.places()))
            busiest = it;
    }
    // Taking a place from a client that would then hold no fewer than this one gains nothing.
    if (busiest == m_clients.end() || busiest->second.places() <= held + 1)
        return false;
    auto refused = std::move(busiest->second.waiting.back());
    busiest->second.waiting.pop_back();
    --m_taken;
    refused->outcome.set_value(false);
    forgetIfIdle(busiest);
    return true;
}

HashPool::Clients::iterator HashPool::next()
{
    return nextInTurn(m_clients, [](const Client& client) { return !client.waiting.empty(); });
}

void HashPool::forgetIfIdle(Clients::iterator client)
{
    if (client->second.places() == 0)
        m_clients.erase(client);
}

void HashPool::work()
{
    // A hash is tens of milliseconds of one core; the requests that need none should not
    // queue behind it for the processor. Below the other threads, it still runs whenever they
    // leave room.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), hashNiceness);
    for (;;) {
        std::shared_ptr<Task> task;
        std::string client;
        {
            std::unique_lock lock(m_mutex);
            // Callers wait for their jobs, so the line is run to its end before leaving.
            Clients::iterator found;
            m_jobReady.wait(lock, [&] {
                found = next();
                return m_stopping || found != m_clients.end();
            });
            if (found == m_clients.end())
                return;
            client = found->first;
            task = std::move(found->second.waiting.front());
            found->second.waiting.pop_front();
            ++found->second.running;
            found->second.lastStarted = ++m_starts;
        }
        std::exception_ptr error;
        try {
            task->job();
        } catch (...) {
            error = std::current_exception();
        }
        // The place is given back before the caller wakes, so a client that waits for each
        // answer is never refused.
        {
            const std::lock_guard lock(m_mutex);
            --m_taken;
            const auto mine = m_clients.find(client);
            --mine->second.running;
            forgetIfIdle(mine);
        }
        if (error)
            task->outcome.set_exception(error);
        else
            task->outcome.set_value(true);
    }
}

} // namespace pelumo
