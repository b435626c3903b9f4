#pragma once

#include "support/fairworkers.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace pelumo {

// A few threads for password hashing. Each hash holds 64 MiB and a core for tens of
// milliseconds, so on the request threads a flood of log-ins would take every thread and
// memory without bound. Here at most `threads` hashes run, a short line waits, and work beyond
// that is refused at once, so the caller can answer "busy".
//
// Places are shared client by client (remote address): when all are taken, a client holding
// fewer than the busiest one takes that one's latest waiting place, and the busiest is the one
// refused. Pool threads take the next job of the client with the fewest hashes running, the
// one served least recently among equals. So one client's flood of log-ins fills the places
// only while nobody else needs one, and another's log-in waits for a hash or two, not behind
// the flood.
class HashPool
{
public:
    HashPool(std::size_t threads, std::size_t waiting);

    // Runs job on a pool thread for `client` and returns once it has run, rethrowing what it
    // threw; false, without running it, when the client's place went to another or none is
    // left for it.
    [[nodiscard]] bool run(const std::string& client, const std::function<void()>& job);

private:
    struct Task;
    using Workers = FairWorkers<std::shared_ptr<Task>>;

    // Makes room for `client` by refusing the busiest client's latest waiting job; false when
    // no client holds more places than it would.
    static bool takePlaceFromBusiest(Workers::Line& line, const std::string& client);

    const std::size_t m_capacity;
    Workers m_workers;
};

} // namespace pelumo
