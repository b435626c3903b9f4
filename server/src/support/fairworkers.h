#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pelumo {

// Threads that run jobs lined up client by client (remote address). A free thread takes the
// next job of the client with the fewest jobs running, the one served least recently among
// equals, so a client with many jobs cannot crowd out one with a few: a job of a second
// client waits for the first thread that frees, not behind the whole line of the first. No
// client runs more than `perClient` jobs at once. Who may line up a job, and what waits
// (`Job`), are the owner's to say.
template <typename Job> class FairWorkers
{
public:
    struct Client
    {
        std::deque<Job> waiting;
        std::size_t running = 0;
        std::uint64_t lastStarted = 0;
        [[nodiscard]] std::size_t places() const { return waiting.size() + running; }
    };
    using Clients = std::unordered_map<std::string, Client>;

    // The jobs of every client; only seen under the lock, in add()'s admit and look().
    class Line
    {
    public:
        [[nodiscard]] const Clients& clients() const { return m_clients; }
        // Jobs waiting or running, of all clients.
        [[nodiscard]] std::size_t held() const { return m_waiting + m_running; }
        // Takes the latest waiting job of `client` out of the line, so it never runs.
        Job refuseLatest(const std::string& client)
        {
            const auto found = m_clients.find(client);
            Job job = std::move(found->second.waiting.back());
            found->second.waiting.pop_back();
            --m_waiting;
            forgetIfIdle(found);
            return job;
        }

    private:
        friend FairWorkers;

        void forgetIfIdle(typename Clients::iterator client)
        {
            if (client->second.places() == 0)
                m_clients.erase(client);
        }

        Clients m_clients;
        // Read without the lock for a cheap "none".
        std::atomic<std::size_t> m_waiting = 0;
        std::size_t m_running = 0;
        std::uint64_t m_starts = 0;
    };

    // `run` runs a job on one of the threads; `finished`, when given, follows once the job's
    // place in the line is given back.
    FairWorkers(std::size_t threads, std::size_t perClient, std::function<void(Job&)> run,
        std::function<void(Job&)> finished = {})
        : m_perClient(std::max<std::size_t>(perClient, 1))
        , m_run(std::move(run))
        , m_finished(std::move(finished))
    {
        for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~FairWorkers() { stop(); }
    FairWorkers(const FairWorkers&) = delete;
    FairWorkers& operator=(const FairWorkers&) = delete;

    [[nodiscard]] std::size_t perClient() const { return m_perClient; }
    // Jobs waiting, of all clients, read without the lock: by the time it is used it may
    // have changed.
    [[nodiscard]] std::size_t waiting() const { return m_line.m_waiting; }

    // Lines up `job` for `client` when `admit(line)` says so; it runs under the lock and may
    // refuse waiting jobs to make room. Whether the job was lined up.
    template <typename Admit> bool add(const std::string& client, Job job, Admit admit)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!admit(m_line))
                return false;
            m_line.m_clients[client].waiting.push_back(std::move(job));
            ++m_line.m_waiting;
        }
        m_jobReady.notify_one();
        return true;
    }
    void add(const std::string& client, Job job)
    {
        add(client, std::move(job), [](const Line&) { return true; });
    }

    // What `look(line)` finds, under the lock.
    template <typename Look> auto look(Look look)
    {
        const std::lock_guard lock(m_mutex);
        return look(std::as_const(m_line));
    }

    // Runs every job still waiting, then ends the threads.
    void stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_jobReady.notify_all();
        for (auto& thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
    }

private:
    // The client whose job starts next: the fewest running, the one served least recently
    // among equals; end() when none may start one now.
    typename Clients::iterator next()
    {
        auto& clients = m_line.m_clients;
        auto best = clients.end();
        for (auto it = clients.begin(); it != clients.end(); ++it) {
            const Client& client = it->second;
            if (client.waiting.empty() || client.running >= m_perClient)
                continue;
            if (best == clients.end()
                || std::tie(client.running, client.lastStarted)
                    < std::tie(best->second.running, best->second.lastStarted))
                best = it;
        }
        return best;
    }

    void work()
    {
        for (;;) {
            Job job;
            // A rehash moves no element, and a client with a job running is never erased.
            typename Clients::value_type* client = nullptr;
            {
                std::unique_lock lock(m_mutex);
                // Waiting jobs still run before the thread leaves; those of a client at its
                // limit start as its running ones end.
                typename Clients::iterator found;
                m_jobReady.wait(lock, [&] {
                    found = next();
                    return found != m_line.m_clients.end() || (m_stopping && m_line.m_waiting == 0);
                });
                if (found == m_line.m_clients.end())
                    return;
                client = &*found;
                job = std::move(client->second.waiting.front());
                client->second.waiting.pop_front();
                --m_line.m_waiting;
                ++m_line.m_running;
                ++client->second.running;
                client->second.lastStarted = ++m_line.m_starts;
            }
            m_run(job);
            {
                const std::lock_guard lock(m_mutex);
                --m_line.m_running;
                --client->second.running;
                m_line.forgetIfIdle(m_line.m_clients.find(client->first));
            }
            if (m_finished)
                m_finished(job);
        }
    }

    const std::size_t m_perClient;
    const std::function<void(Job&)> m_run;
    const std::function<void(Job&)> m_finished;
    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    Line m_line;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace pelumo
