#pragma once

#include "http.h"
#include "requesthead.h"
#include "taskqueue.h"

#include <atomic>
#include <chrono>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pelumo {

struct RequestLimits
{
    HeadLimits head;
    // From a request's first byte, its head and a body up to bufferedBody must arrive within
    // this time; a client that trickles bytes is answered 408 and closed.
    std::chrono::milliseconds requestTimeout { 10000 };
    // Bodies up to this size are waited for whole before a worker takes the request.
    std::size_t bufferedBody = 64 * 1024;
    // A longer body (an upload) may take its time, but after a grace of requestTimeout it must
    // keep arriving at this average rate, in bytes per second.
    std::size_t bodyRate = 8 * 1024;
    // Connections open at once; beyond that, new ones are closed at once.
    std::size_t connections = 1024;
};

// The library's server with a gate in front of its workers. One thread watches every
// connection that has not yet sent a whole request head (with a small body) and hands it to
// a worker only then, so slow or idle clients hold no worker: the workers stay free for
// requests that are ready, however many connections trickle bytes. Ready requests wait for
// a worker client by client (FairTaskQueue), so one client's many connections cannot keep
// another's waiting. After each answer the connection goes back to the gate to wait for its
// next request.
class HttpServer : public httplib::Server
{
public:
    HttpServer();
    ~HttpServer() override;

    void setWorkers(std::size_t workers) { m_workerCount = workers; }
    void setLimits(const RequestLimits& limits) { m_limits = limits; }
    // Peers whose X-Forwarded-For names the client (see clientAddress()).
    void setTrustedProxies(std::vector<std::string> proxies)
    {
        m_trustedProxies = std::move(proxies);
    }
    // The client a request comes from: its peer, or the client a trusted proxy names.
    [[nodiscard]] std::string clientOf(const httplib::Request& req) const;

    // Routes: the whole path must match the pattern, whose groups land in req.matches.
    void Get(const std::string& pattern, http::Handler handler);
    void Post(const std::string& pattern, http::Handler handler);
    // The body is left to the handler, which reads it as a multipart form while it arrives.
    void Post(const std::string& pattern, http::HandlerWithContentReader handler);

    // Accepts and serves until stop(), then closes waiting connections and lets running
    // requests finish. Instead of listen_after_bind(), which alone would hand connections
    // to a gate that is not running.
    bool run();

    struct Connection;

private:
    bool process_and_close_socket(socket_t sock) override;
    void watch();
    void serve(std::shared_ptr<Connection> connection);
    void dispatch(std::shared_ptr<Connection> connection);
    bool nextRequestArrived(Connection& connection, int waitMs);
    void giveBack(std::shared_ptr<Connection> connection);

    RequestLimits m_limits;
    std::vector<std::string> m_trustedProxies;
    std::size_t m_workerCount = 1;
    const int m_epoll;
    const int m_wake;
    std::atomic<bool> m_stopping = false;
    std::atomic<std::size_t> m_open = 0;
    std::mutex m_inboxMutex;
    std::vector<std::shared_ptr<Connection>> m_inbox;
    std::unique_ptr<FairTaskQueue> m_workers;
    std::thread m_gate;
};

// Writes one of our answers into the library's.
void toLibrary(const http::Response& from, httplib::Response& to);

} // namespace pelumo
