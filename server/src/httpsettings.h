#pragma once

#include <cstddef>
#include <httplib.h>
#include <string>

namespace pelumo {

// The service port takes only small forms.
constexpr std::size_t serviceMaxBody = 64 * 1024;

// How every listening port of the service is set up: its worker pool, body limit, timeouts,
// keep-alive, socket options, headers and the logging, error and exception handlers. The
// throughput bench's hello-world server is set up by the same calls, so it cannot drift.
// The options callback stores the listening socket in `listening`, which must outlive the
// server.
void configureServer(httplib::Server& server, int workers, std::size_t maxBody, int& listening);

// Binds to `port` (0: any free port) and widens the listen queue. The bound port, or -1.
[[nodiscard]] int bindServer(
    httplib::Server& server, const std::string& address, int port, const int& listening);

} // namespace pelumo
