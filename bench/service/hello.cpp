// The anchor of the service's throughput figures: a plain server of the same library
// (Boost.Beast on Boost.Asio) with as many threads as the service port has (its I/O threads
// and its workers), answering every POST with a fixed form body of the size asked for,
// without any work behind it. It shares no code with the service, so its figure is the
// library's.
//
//   pelumo-bench-hello [--threads N] BYTES
//   pelumo-bench-hello [--threads N] --sink   reads each request's body and drops it (the
//                                             ingest anchor)
//
// N defaults to 18, a port of the service with its default 16 workers beside 2 I/O threads.
// Listens on 127.0.0.1, prints "listening service=PORT" once it accepts; runs until SIGTERM
// or SIGINT.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <csignal>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

// Reads each request's body in 64 KiB pieces and drops them, then answers a short text.
class SinkSession : public std::enable_shared_from_this<SinkSession>
{
public:
    explicit SinkSession(tcp::socket socket)
        : m_socket(std::move(socket))
        , m_chunk(64 * 1024)
    { }

    void read()
    {
        // Reads of the socket go through this buffer, at most as large as its free room.
        m_buffer.reserve(64 * 1024);
        m_parser.emplace();
        m_parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        bhttp::async_read_header(m_socket, m_buffer, *m_parser,
            [self = shared_from_this()](beast::error_code error, std::size_t) {
                if (!error)
                    self->goOn();
            });
    }

private:
    // As the service does, so a client that waits for it sends at once.
    void goOn()
    {
        if (!beast::iequals(m_parser->get()[bhttp::field::expect], "100-continue")) {
            readBody();
            return;
        }
        static const std::string goOn = "HTTP/1.1 100 Continue\r\n\r\n";
        asio::async_write(m_socket, asio::buffer(goOn),
            [self = shared_from_this()](beast::error_code error, std::size_t) {
                if (!error)
                    self->readBody();
            });
    }

    void readBody()
    {
        if (m_parser->is_done()) {
            answer();
            return;
        }
        m_parser->get().body().data = m_chunk.data();
        m_parser->get().body().size = m_chunk.size();
        bhttp::async_read_some(m_socket, m_buffer, *m_parser,
            [self = shared_from_this()](beast::error_code error, std::size_t) {
                if (!error || error == bhttp::error::need_buffer)
                    self->readBody();
            });
    }

    void answer()
    {
        m_response = {};
        m_response.result(bhttp::status::ok);
        m_response.version(m_parser->get().version());
        m_response.set(bhttp::field::content_type, "text/plain; charset=utf-8");
        m_response.keep_alive(m_parser->keep_alive());
        m_response.body() = "upload complete\n";
        m_response.prepare_payload();
        bhttp::async_write(m_socket, m_response,
            [self = shared_from_this()](beast::error_code error, std::size_t) {
                if (!error && self->m_response.keep_alive())
                    self->read();
            });
    }

    tcp::socket m_socket;
    std::vector<char> m_chunk;
    beast::flat_buffer m_buffer;
    std::optional<bhttp::request_parser<bhttp::buffer_body>> m_parser;
    bhttp::response<bhttp::string_body> m_response;
};

class Session : public std::enable_shared_from_this<Session>
{
public:
    Session(tcp::socket socket, const std::string& body)
        : m_socket(std::move(socket))
        , m_body(body)
    { }

    void read()
    {
        m_request = {};
        bhttp::async_read(m_socket, m_buffer, m_request,
            [self = shared_from_this()](beast::error_code error, std::size_t) {
                if (!error)
                    self->answer();
            });
    }

private:
    void answer()
    {
        m_response = {};
        m_response.result(bhttp::status::ok);
        m_response.version(m_request.version());
        m_response.set(bhttp::field::content_type, "application/x-www-form-urlencoded");
        m_response.set(bhttp::field::cache_control, "no-store");
        m_response.keep_alive(m_request.keep_alive());
        m_response.body() = m_body;
        m_response.prepare_payload();
        bhttp::async_write(m_socket, m_response,
            [self = shared_from_this()](beast::error_code error, std::size_t) {
                if (!error && self->m_request.keep_alive())
                    self->read();
            });
    }

    tcp::socket m_socket;
    const std::string& m_body;
    beast::flat_buffer m_buffer;
    bhttp::request<bhttp::string_body> m_request;
    bhttp::response<bhttp::string_body> m_response;
};

// body: the answer's; nullptr for the sink.
void accept(tcp::acceptor& acceptor, asio::io_context& io, const std::string* body)
{
    acceptor.async_accept(
        asio::make_strand(io), [&acceptor, &io, body](beast::error_code error, tcp::socket socket) {
            if (!error) {
                socket.set_option(tcp::no_delay(true));
                if (body)
                    std::make_shared<Session>(std::move(socket), *body)->read();
                else
                    std::make_shared<SinkSession>(std::move(socket))->read();
            }
            if (acceptor.is_open())
                accept(acceptor, io, body);
        });
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::size_t count = 18;
    if (args.size() == 3 && args[0] == "--threads") {
        count = std::stoul(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 1 || count == 0) {
        std::cerr << "usage: pelumo-bench-hello [--threads N] BYTES | --sink\n";
        return 2;
    }
    const bool sink = args[0] == "--sink";
    const std::size_t bytes = sink ? 0 : std::stoul(args[0]);
    // Only the main thread takes the stop signals; the threads started below inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // "resultMsg=" and filler: a form of exactly the size asked for, built once.
    const std::string prefix = "resultMsg=";
    const std::string body
        = prefix + std::string(bytes > prefix.size() ? bytes - prefix.size() : 0, 'x');

    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    accept(acceptor, io, sink ? nullptr : &body);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < count; ++i)
        threads.emplace_back([&io] { io.run(); });
    std::cout << "listening service=" << acceptor.local_endpoint().port() << std::endl;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    io.stop();
    for (auto& thread : threads)
        thread.join();
    return 0;
}
