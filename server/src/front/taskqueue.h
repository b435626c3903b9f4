#pragma once

#include "support/fairworkers.h"

#include <functional>
#include <string>

namespace pelumo {

// The workers of one port and the connections waiting for them, kept per client (remote
// address) so a client with many connections cannot crowd out one with a few. No client runs
// more than `perClient` jobs at once, so with perClient below the number of workers one is
// always left for the others.
class FairTaskQueue
{
public:
    FairTaskQueue(std::size_t workers, std::size_t perClient);

    void enqueue(const std::string& client, std::function<void()> job);
    // Whether a job of another client waits that a free worker would take before any more
    // of `client`'s: its client has fewer jobs running. A job that could keep going (a
    // keep-alive connection) asks this to know when to give up its worker.
    [[nodiscard]] bool othersWaiting(const std::string& client);
    // Runs every job still waiting (closing its connection), then ends the workers.
    void shutdown();

private:
    using Workers = FairWorkers<std::function<void()>>;

    Workers m_workers;
};

} // namespace pelumo
