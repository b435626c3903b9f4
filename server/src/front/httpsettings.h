#pragma once

#include "front/httpserver.h"

#include <csignal>
#include <cstddef>
#include <string>

namespace pelumo {

// The service port takes only small forms.
constexpr std::size_t serviceMaxBody = 64 * 1024;

// How every listening port of the service is set up: its workers and body limit (a declared
// body over it is refused from the head alone with 413; any content coding with 415, so
// nothing inflates past the limit); the rest are HttpServer's defaults.
void configureServer(HttpServer& server, int workers, std::uint64_t maxBody,
    std::chrono::milliseconds requestTimeout = RequestLimits {}.requestTimeout);

// Blocks SIGTERM and SIGINT in the calling thread, and so in every thread it starts, so that
// only the caller's sigwait() on the returned set sees them; writes to a closed socket
// raise no SIGPIPE. Call it before any thread starts.
[[nodiscard]] sigset_t blockStopSignals();

} // namespace pelumo
