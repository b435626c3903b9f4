#pragma once

#include "front/http.h"
#include "front/routepattern.h"
#include "front/taskqueue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelumo {

// Threads of each port that watch its connections, beside its workers.
constexpr std::size_t ioThreads = 2;

struct RequestLimits
{
    // Request line and header fields together, and how many fields.
    std::size_t headBytes = 16 * 1024;
    std::size_t headFields = 100;
    // The longest request line target; longer ones are answered 414.
    std::size_t targetBytes = 8 * 1024;
    // Largest body a request may declare or send; over it, 413 from the head (400 for a
    // body without a declared length that grows past it).
    std::uint64_t body = 64 * 1024;
    // From a request's first byte, its head and a body that is not streamed must arrive within
    // this time; a client that trickles bytes is answered 408 and closed.
    std::chrono::milliseconds requestTimeout { 10000 };
    // A streamed body (an upload) may take its time, but after a grace of requestTimeout it
    // must keep arriving at this average rate, in bytes per second.
    std::size_t bodyRate = 8 * 1024;
    // A kept-alive connection that sends nothing for this long is closed.
    std::chrono::milliseconds idleTimeout { 5000 };
    // Any one write, and any one read of a streamed body, at most.
    std::chrono::milliseconds ioTimeout { 15000 };
    std::size_t requestsPerConnection = 100;
    // Connections open at once, and of one client address; beyond that, new ones are closed
    // at once.
    std::size_t connections = 1024;
    std::size_t connectionsPerClient = 64;
};

// One listening port served by Boost.Asio and Boost.Beast: a few I/O threads watch every
// connection, read request heads and bodies as they arrive and write answers, so a slow or
// idle client costs a connection slot, never a worker. The handlers, and every piece of a
// streamed body or answer, run on the port's workers, which take them client by client
// (FairTaskQueue), so one client's many requests cannot keep another's waiting.
class HttpServer
{
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    void setWorkers(std::size_t workers) { m_workerCount = workers; }
    void setLimits(const RequestLimits& limits) { m_limits = limits; }
    // Peers whose X-Forwarded-For names the client (see clientAddress()).
    void setTrustedProxies(std::vector<std::string> proxies)
    {
        m_trustedProxies = std::move(proxies);
    }

    // Routes: the whole path must match the pattern, whose groups land in req.matches. A GET
    // route answers HEAD too.
    void Get(const std::string& pattern, http::Handler handler);
    void Post(const std::string& pattern, http::Handler handler);
    // `quick` is tried first, on the I/O thread: what it answers costs no hop to a worker.
    void Post(const std::string& pattern, http::QuickHandler quick, http::Handler handler);
    // The body goes to the handler's receiver as it arrives.
    void PostStreamed(const std::string& pattern, http::StreamingHandler handler);

    // Binds to `port` (0: any free port) on a numeric address; the bound port, or -1.
    [[nodiscard]] int bind(const std::string& address, int port);
    // Serves until stop(), then lets running requests finish.
    void run();
    void stop();
    [[nodiscard]] bool is_running() const { return m_running; }

    struct Route
    {
        std::string method;
        http::RoutePattern pattern;
        http::Handler handler;
        http::StreamingHandler streamed;
        http::QuickHandler quick;
    };
    struct Engine;
    class Session;

private:
    RequestLimits m_limits;
    std::size_t m_workerCount = 1;
    std::vector<std::string> m_trustedProxies;
    std::vector<Route> m_routes;
    std::unique_ptr<Engine> m_engine;
    std::atomic<bool> m_running = false;
};

} // namespace pelumo
