#pragma once

#include "httpserver.h"

#include <csignal>
#include <cstddef>
#include <httplib.h>
#include <string>

namespace pelumo {

// The service port takes only small forms.
constexpr std::size_t serviceMaxBody = 64 * 1024;

// How every listening port of the service is set up: its workers, body limit, timeouts,
// keep-alive, socket options, headers, what is refused from the head alone (a declared body
// over the limit: 413; any content coding: 415, so nothing inflates past the limit) and the
// logging, error and exception handlers. The throughput bench's hello-world server is set up
// by the same calls, so it cannot drift. The options callback stores the listening socket in
// `listening`, which must outlive the server.
void configureServer(HttpServer& server, int workers, std::size_t maxBody, int& listening);

// Binds to `port` (0: any free port) and widens the listen queue. The bound port, or -1.
[[nodiscard]] int bindServer(
    httplib::Server& server, const std::string& address, int port, const int& listening);

// Blocks SIGTERM and SIGINT in the calling thread, and so in every thread it starts, so that
// only the caller's sigwait() on the returned set sees them; writes to a closed socket
// raise no SIGPIPE. Call it before any thread starts.
[[nodiscard]] sigset_t blockStopSignals();

} // namespace pelumo
