#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace pelumo {

// The workers of one port and the connections waiting for them, kept per client (remote
// address). A free worker takes the next job of the client with the fewest jobs running,
// the one served least recently among equals, so a client with many connections cannot
// crowd out one with a few: a request of a second client waits for the first worker that
// frees, not behind the whole line of the first. No client runs more than `perClient` jobs
// at once, so with perClient below the number of workers one is always left for the others.
class FairTaskQueue
{
public:
    FairTaskQueue(std::size_t workers, std::size_t perClient);
    ~FairTaskQueue();
    FairTaskQueue(const FairTaskQueue&) = delete;
    FairTaskQueue& operator=(const FairTaskQueue&) = delete;

    void enqueue(const std::string& client, std::function<void()> job);
    // Whether a job of another client waits that a free worker would take before any more
    // of `client`'s: its client has fewer jobs running. A job that could keep going (a
    // keep-alive connection) asks this to know when to give up its worker.
    [[nodiscard]] bool othersWaiting(const std::string& client);
    // Runs every job still waiting, then ends the workers.
    void shutdown();

private:
    struct Client
    {
        std::deque<std::function<void()>> jobs;
        std::size_t running = 0;
        std::uint64_t lastStarted = 0;
    };
    using Clients = std::unordered_map<std::string, Client>;

    void work();
    // The client whose job starts next, or end() when none may start now.
    Clients::iterator next();

    const std::size_t m_perClient;
    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    Clients m_clients;
    // Jobs waiting, of all clients; read without the lock for a cheap "none".
    std::atomic<std::size_t> m_waiting = 0;
    std::uint64_t m_starts = 0;
    bool m_shuttingDown = false;
    std::vector<std::thread> m_workers;
};

} // namespace pelumo
