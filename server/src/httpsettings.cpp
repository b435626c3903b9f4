#include "httpsettings.h"

#include "forms.h"
#include "log.h"

#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <strings.h>
#include <sys/socket.h>

namespace pelumo {
namespace {

void refuse(httplib::Response& res, int status, std::string_view text)
{
    http::Response ours;
    sendText(ours, status, text);
    toLibrary(ours, res);
}

} // namespace

void configureServer(HttpServer& server, int workers, std::size_t maxBody, int& listening)
{
    server.setWorkers(static_cast<std::size_t>(workers));
    server.set_payload_max_length(maxBody);
    // Before the library reads a body: it would otherwise read an over-long one to its end
    // before refusing it, and inflate a compressed one in memory. The app never compresses.
    server.set_pre_routing_handler([maxBody](const httplib::Request& req, httplib::Response& res) {
        const auto codings = req.headers.equal_range("Content-Encoding");
        for (auto it = codings.first; it != codings.second; ++it) {
            if (::strcasecmp(it->second.c_str(), "identity") != 0) {
                refuse(res, 415, "content encoding not accepted");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        if (req.has_header("Content-Length")
            && req.get_header_value<std::uint64_t>("Content-Length") > maxBody) {
            refuse(res, 413, "request over the size limit");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_read_timeout(std::chrono::seconds(15));
    server.set_write_timeout(std::chrono::seconds(15));
    server.set_keep_alive_max_count(100);
    server.set_keep_alive_timeout(5);
    // SO_REUSEADDR only: the library's default adds SO_REUSEPORT, which would let a second
    // instance share a busy port and take half of its connections. TCP_NODELAY (inherited by
    // accepted sockets) keeps small answers from waiting on delayed ACKs.
    server.set_socket_options([&listening](socket_t sock) {
        listening = sock;
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    server.set_default_headers({ { "X-Content-Type-Options", "nosniff" } });
    server.set_logger([&server](const httplib::Request& req, const httplib::Response& res) {
        // Path only: queries carry nothing worth keeping, and bodies may hold passwords.
        logLine(server.clientOf(req) + " " + req.method + " " + req.path + " "
            + std::to_string(res.status));
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            refuse(res, res.status, res.status == 404 ? "not found" : "request refused");
    });
    server.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
            std::string what = "unknown";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) { }
            logLine("internal error on " + req.path + ": " + what);
            refuse(res, 500, "internal error");
        });
}

int bindServer(httplib::Server& server, const std::string& address, int port, const int& listening)
{
    const int bound = port == 0 ? server.bind_to_any_port(address)
                                : (server.bind_to_port(address, port) ? port : -1);
    // The library listens with a backlog of five: a burst of phones connecting while the
    // accept loop is busy would see resets. Listening again only widens the queue.
    if (bound > 0)
        ::listen(listening, SOMAXCONN);
    return bound;
}

sigset_t blockStopSignals()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return stopSignals;
}

} // namespace pelumo
