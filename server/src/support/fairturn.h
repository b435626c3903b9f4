#pragma once

#include <tuple>

namespace pelumo {

// Of clients keyed by address, each with `running` jobs and the `lastStarted` count of its
// latest start, the one whose job starts next among those `ready` says may start one: the
// fewest running, the one served least recently among equals; end() when none may.
template <typename Clients, typename Ready>
typename Clients::iterator nextInTurn(Clients& clients, Ready ready)
{
    auto best = clients.end();
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        const auto& client = it->second;
        if (!ready(client))
            continue;
        if (best == clients.end()
            || std::tie(client.running, client.lastStarted)
                < std::tie(best->second.running, best->second.lastStarted))
            best = it;
    }
    return best;
}

} // namespace pelumo
