#include "httpserver.h"

#include "forwarding.h"
#include "log.h"
#include "routepattern.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace pelumo {

using Clock = std::chrono::steady_clock;

namespace {

// One end of a socket as numbers, as the library writes addresses: `which` is getpeername
// or getsockname.
void numericAddress(int fd, int (*which)(int, sockaddr*, socklen_t*), std::string& ip, int& port)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (which(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0
        && ::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service,
               sizeof service, NI_NUMERICHOST | NI_NUMERICSERV)
            == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

} // namespace

struct HttpServer::Connection
{
    Connection(int socket, std::atomic<std::size_t>& open)
        : fd(socket)
        , m_open(open)
    {
        ++m_open;
        numericAddress(fd, ::getpeername, remoteIp, remotePort);
    }
    ~Connection()
    {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        --m_open;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    enum class Readiness { Waiting, Ready, TooLarge };

    // Whether the buffer holds a request a worker can take: its whole head, and its body
    // too when that is short.
    Readiness readiness(const RequestLimits& limits)
    {
        head = scanHead(buffer, limits.head);
        if (head.state == RequestHead::State::TooLarge)
            return Readiness::TooLarge;
        const std::uint64_t body = head.contentLength.value_or(0);
        const bool streamed = head.chunked || head.expectContinue || body > limits.bufferedBody;
        return head.state == RequestHead::State::Complete
                && (streamed || buffer.size() >= head.headBytes + body)
            ? Readiness::Ready
            : Readiness::Waiting;
    }

    void startWaiting()
    {
        waitingSince = Clock::now();
        firstByte.reset();
    }

    // After a refusal the client may still be sending; reading and dropping that for a
    // moment, rather than closing on it, keeps its kernel from discarding the answer.
    void startDraining()
    {
        ::shutdown(fd, SHUT_WR);
        buffer.clear();
        drainUntil = Clock::now() + std::chrono::seconds(2);
    }

    const int fd;
    std::string remoteIp;
    int remotePort = 0;
    // Bytes received and not yet taken by a request: the head being gathered, or what a
    // client sent ahead of its next request.
    std::string buffer;
    Clock::time_point waitingSince = Clock::now();
    std::optional<Clock::time_point> firstByte;
    RequestHead head;
    std::size_t served = 0;
    std::optional<Clock::time_point> drainUntil;

private:
    std::atomic<std::size_t>& m_open;
};

namespace {

// The library's accept loop runs each accepted socket through this; handing it to the gate
// takes no time, so it runs right on the accepting thread.
class HandOver : public httplib::TaskQueue
{
public:
    void enqueue(std::function<void()> job) override { job(); }
    void shutdown() override { }
};

// Waits until the socket is ready for `events`, until `deadline` at the latest. True when it is.
bool await(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left
            = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd watched { fd, events, 0 };
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min<long long>(left, 60000)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// One request's view of a connection, as the library reads and writes it: first the bytes
// the gate gathered, then the socket. A body read from the socket must keep up a minimum
// rate once its grace is over, so no upload holds a worker by trickling.
class RequestStream : public httplib::Stream
{
public:
    RequestStream(HttpServer::Connection& connection, const RequestLimits& limits,
        std::uint64_t maxBody, std::chrono::seconds readTimeout, std::chrono::seconds writeTimeout)
        : m_connection(connection)
        , m_limits(limits)
        , m_end(
              std::min(maxBody, UINT64_MAX - connection.head.headBytes) + connection.head.headBytes)
        , m_readTimeout(readTimeout)
        , m_writeTimeout(writeTimeout)
    { }

    bool is_readable() const override
    {
        return m_taken < m_connection.buffer.size()
            || await(m_connection.fd, POLLIN, Clock::now() + m_readTimeout);
    }
    bool is_writable() const override
    {
        return await(m_connection.fd, POLLOUT, Clock::now() + m_writeTimeout);
    }

    ssize_t read(char* ptr, size_t size) override
    {
        // The library reads no further than a declared length (refused above the limit
        // before any of it is read), but a chunked body has none.
        if (used() >= m_end)
            return -1;
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_end - used()));
        auto& buffer = m_connection.buffer;
        if (m_taken == buffer.size()) {
            // All that was gathered is used: refill from the socket. Small reads (the library
            // reads lines a byte at a time, bodies in 4 KiB) go through the buffer.
            buffer.clear();
            m_taken = 0;
            if (size >= chunk) {
                const ssize_t got = receive(ptr, size);
                m_used += static_cast<std::size_t>(std::max<ssize_t>(got, 0));
                return got;
            }
            buffer.resize(chunk);
            const ssize_t got = receive(buffer.data(), chunk);
            buffer.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
            if (got <= 0)
                return got;
        }
        const std::size_t n = std::min(size, buffer.size() - m_taken);
        std::memcpy(ptr, buffer.data() + m_taken, n);
        m_taken += n;
        m_used += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        for (;;) {
            const ssize_t sent = ::send(m_connection.fd, ptr, size, MSG_NOSIGNAL);
            if (sent >= 0 || (errno != EAGAIN && errno != EINTR))
                return sent;
            if (!await(m_connection.fd, POLLOUT, Clock::now() + m_writeTimeout))
                return -1;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = m_connection.remoteIp;
        port = m_connection.remotePort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        numericAddress(m_connection.fd, ::getsockname, ip, port);
    }
    socket_t socket() const override { return m_connection.fd; }

    // Bytes of this connection the request has used, counted from the start of its head.
    [[nodiscard]] std::uint64_t used() const { return m_used; }
    // Leaves in the buffer only what came after this request.
    void dropUsed() { m_connection.buffer.erase(0, m_taken); }

private:
    static constexpr std::size_t chunk = 16 * 1024;

    ssize_t receive(char* ptr, std::size_t size)
    {
        for (;;) {
            const ssize_t got = ::recv(m_connection.fd, ptr, size, 0);
            if (got >= 0) {
                m_received += static_cast<std::size_t>(got);
                return got;
            }
            if (errno != EAGAIN && errno != EINTR)
                return -1;
            if (!await(m_connection.fd, POLLIN,
                    std::min(Clock::now() + m_readTimeout, rateDeadline())))
                return -1;
        }
    }

    // The grace, plus the time the bytes received so far earn at the minimum rate.
    [[nodiscard]] Clock::time_point rateDeadline() const
    {
        const auto earned = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(m_received)
                / static_cast<double>(std::max<std::size_t>(m_limits.bodyRate, 1))));
        return m_started + m_limits.requestTimeout + earned;
    }

    HttpServer::Connection& m_connection;
    const RequestLimits& m_limits;
    const std::uint64_t m_end; // of the longest body this port takes
    std::chrono::seconds m_readTimeout;
    std::chrono::seconds m_writeTimeout;
    Clock::time_point m_started = Clock::now();
    std::size_t m_taken = 0; // of the buffer
    std::uint64_t m_used = 0; // handed to the library, from the buffer or straight in
    std::size_t m_received = 0; // from the socket, in all
};

// A short answer from the gate itself, for requests no worker will see; best effort, as the
// connection only drains after it.
void answerAndDrain(HttpServer::Connection& connection, int status, const char* reason)
{
    const std::string text = "request refused\n";
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason
        + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
        + std::to_string(text.size())
        + "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: "
          "close\r\n\r\n"
        + text;
    [[maybe_unused]] const auto sent
        = ::send(connection.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    logLine(connection.remoteIp + " " + std::to_string(status) + " " + reason);
    connection.startDraining();
}

http::Request fromLibrary(
    const httplib::Request& from, const http::RoutePattern& pattern, std::string client)
{
    http::Request to;
    to.method = from.method;
    to.path = from.path;
    to.headers.insert(from.headers.begin(), from.headers.end());
    to.params.insert(from.params.begin(), from.params.end());
    to.body = from.body;
    to.remote_addr = std::move(client);
    to.ranges = from.ranges;
    pattern.match(to.path, to.matches);
    return to;
}

http::ContentReader fromLibrary(const httplib::ContentReader& reader)
{
    return [&reader](http::MultipartHeader header, http::ContentReceiver receiver) {
        return reader(
            [&header](const httplib::MultipartFormData& part) {
                return header({ part.name, part.filename, part.content_type });
            },
            [&receiver](const char* data, std::size_t size) { return receiver(data, size); });
    };
}

} // namespace

void toLibrary(const http::Response& from, httplib::Response& to)
{
    to.status = from.status;
    std::string type;
    for (const auto& [name, value] : from.headers) {
        if (::strcasecmp(name.c_str(), "Content-Type") == 0)
            type = value;
        else
            to.set_header(name.c_str(), value);
    }
    if (from.content_provider) {
        to.set_content_provider(from.content_length, type.c_str(),
            [provider = from.content_provider](
                std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                http::DataSink ours;
                ours.write = [&sink](const char* data, std::size_t size) {
                    return sink.write(data, size);
                };
                return provider(offset, length, ours);
            });
    } else if (!from.body.empty() || !type.empty()) {
        to.set_content(from.body, type.c_str());
    }
}

std::string HttpServer::clientOf(const httplib::Request& req) const
{
    if (m_trustedProxies.empty())
        return req.remote_addr;
    // Several fields of one name read as one list, in their order.
    std::string forwardedFor;
    const auto fields = req.headers.equal_range("X-Forwarded-For");
    for (auto it = fields.first; it != fields.second; ++it)
        forwardedFor += (forwardedFor.empty() ? "" : ",") + it->second;
    return clientAddress(req.remote_addr, forwardedFor, m_trustedProxies);
}

void HttpServer::Get(const std::string& pattern, http::Handler handler)
{
    httplib::Server::Get(pattern,
        [this, regex = http::RoutePattern(pattern), handler = std::move(handler)](
            const httplib::Request& req, httplib::Response& res) {
            http::Response ours;
            handler(fromLibrary(req, regex, clientOf(req)), ours);
            toLibrary(ours, res);
        });
}

void HttpServer::Post(const std::string& pattern, http::Handler handler)
{
    httplib::Server::Post(pattern,
        [this, regex = http::RoutePattern(pattern), handler = std::move(handler)](
            const httplib::Request& req, httplib::Response& res) {
            http::Response ours;
            handler(fromLibrary(req, regex, clientOf(req)), ours);
            toLibrary(ours, res);
        });
}

void HttpServer::Post(const std::string& pattern, http::HandlerWithContentReader handler)
{
    httplib::Server::Post(pattern,
        [this, regex = http::RoutePattern(pattern), handler = std::move(handler)](
            const httplib::Request& req, httplib::Response& res,
            const httplib::ContentReader& reader) {
            http::Response ours;
            handler(fromLibrary(req, regex, clientOf(req)), ours, fromLibrary(reader));
            toLibrary(ours, res);
        });
}

HttpServer::HttpServer()
    : m_epoll(::epoll_create1(EPOLL_CLOEXEC))
    , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    epoll_event wake {};
    wake.events = EPOLLIN;
    wake.data.fd = m_wake;
    if (m_epoll < 0 || m_wake < 0 || ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wake) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(m_epoll);
        ::close(m_wake);
        throw std::runtime_error("cannot watch connections: " + reason);
    }
    new_task_queue = [] { return new HandOver; };
}

HttpServer::~HttpServer()
{
    ::close(m_epoll);
    ::close(m_wake);
}

bool HttpServer::run()
{
    // One worker stays for clients other than the busiest, whatever it sends.
    m_workers = std::make_unique<FairTaskQueue>(
        m_workerCount, std::max<std::size_t>(m_workerCount, 2) - 1);
    m_gate = std::thread([this] { watch(); });

    const bool served = listen_after_bind();

    {
        const std::lock_guard lock(m_inboxMutex);
        m_stopping = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto woken = ::write(m_wake, &one, sizeof one);
    m_gate.join();
    // Requests already with a worker are answered (and their connections closed).
    m_workers->shutdown();
    m_workers.reset();
    return served;
}

bool HttpServer::process_and_close_socket(socket_t sock)
{
    if (m_stopping || m_open >= m_limits.connections) {
        ::close(sock);
        return false;
    }
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    giveBack(std::make_shared<Connection>(sock, m_open));
    return true;
}

void HttpServer::giveBack(std::shared_ptr<Connection> connection)
{
    {
        const std::lock_guard lock(m_inboxMutex);
        if (m_stopping)
            return;
        connection->startWaiting();
        m_inbox.push_back(std::move(connection));
        // The gate takes the whole inbox at each wake; one wake per batch is enough.
        if (m_inbox.size() > 1)
            return;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto woken = ::write(m_wake, &one, sizeof one);
}

void HttpServer::watch()
{
    std::unordered_map<int, std::shared_ptr<Connection>> waiting;
    const auto idleTimeout = std::chrono::seconds(keep_alive_timeout_sec_);

    // Hands the connection on, refuses it, or leaves it waiting; false once it left the gate
    // (and, when `watched`, the epoll set).
    const auto decide = [this](const std::shared_ptr<Connection>& connection, bool watched) {
        switch (connection->readiness(m_limits)) {
        case Connection::Readiness::Waiting:
            return true;
        case Connection::Readiness::TooLarge:
            answerAndDrain(*connection, 431, "Request Header Fields Too Large");
            return true;
        case Connection::Readiness::Ready:
            break;
        }
        if (watched)
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, connection->fd, nullptr);
        dispatch(connection);
        return false;
    };

    std::vector<epoll_event> events(256);
    while (!m_stopping) {
        std::vector<std::shared_ptr<Connection>> arrived;
        {
            const std::lock_guard lock(m_inboxMutex);
            arrived.swap(m_inbox);
        }
        for (auto& connection : arrived) {
            // A client may have sent its next request along with the last one.
            if (!connection->drainUntil && !connection->buffer.empty()) {
                connection->firstByte = Clock::now();
                if (!decide(connection, false))
                    continue;
            }
            epoll_event watched {};
            watched.events = EPOLLIN | EPOLLRDHUP;
            watched.data.fd = connection->fd;
            ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, connection->fd, &watched);
            waiting.emplace(connection->fd, std::move(connection));
        }

        const auto now = Clock::now();
        auto next = now + std::chrono::seconds(60);
        for (auto it = waiting.begin(); it != waiting.end();) {
            auto& connection = *it->second;
            const auto deadline = connection.drainUntil ? *connection.drainUntil
                : connection.firstByte ? *connection.firstByte + m_limits.requestTimeout
                                       : connection.waitingSince + idleTimeout;
            if (deadline <= now && connection.firstByte && !connection.drainUntil) {
                answerAndDrain(connection, 408, "Request Timeout");
                next = std::min(next, *connection.drainUntil);
                ++it;
                continue;
            }
            if (deadline <= now) {
                ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, connection.fd, nullptr);
                it = waiting.erase(it);
                continue;
            }
            next = std::min(next, deadline);
            ++it;
        }

        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
        const int ready = ::epoll_wait(
            m_epoll, events.data(), static_cast<int>(events.size()), static_cast<int>(wait));
        for (int i = 0; i < ready; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd == m_wake) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto drained = ::read(m_wake, &count, sizeof count);
                continue;
            }
            const auto found = waiting.find(fd);
            if (found == waiting.end())
                continue;
            auto& connection = found->second;
            char bytes[16 * 1024];
            const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (got <= 0) {
                ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
                waiting.erase(found);
                continue;
            }
            if (connection->drainUntil)
                continue;
            if (!connection->firstByte)
                connection->firstByte = Clock::now();
            connection->buffer.append(bytes, static_cast<std::size_t>(got));
            if (!decide(connection, true))
                waiting.erase(found);
        }
    }
    const std::lock_guard lock(m_inboxMutex);
    m_inbox.clear();
}

void HttpServer::serve(std::shared_ptr<Connection> connection)
{
    for (;;) {
        RequestStream stream(*connection, m_limits, payload_max_length_,
            std::chrono::seconds(read_timeout_sec_), std::chrono::seconds(write_timeout_sec_));
        const bool last = ++connection->served >= keep_alive_max_count_ || m_stopping;
        bool closed = false;
        const bool answered = process_request(stream, last, closed, nullptr);
        const auto& head = connection->head;
        // A body the route left unread (refused from its header) or of unknown length cannot
        // be told from the next request: such a connection ends with its answer.
        const bool bodyTaken
            = !head.chunked && stream.used() == head.headBytes + head.contentLength.value_or(0);
        if (answered && !bodyTaken) {
            connection->startDraining();
            giveBack(std::move(connection));
            return;
        }
        if (!answered || closed || last)
            return;
        stream.dropUsed();
        // Another client waits with fewer requests being served: this one takes its turn in
        // the line again, or at the gate when its next request is not here yet.
        if (m_workers->othersWaiting(connection->remoteIp)) {
            if (nextRequestArrived(*connection, 0))
                dispatch(std::move(connection));
            else
                giveBack(std::move(connection));
            return;
        }
        // A client that keeps its connection mostly sends the next request right after the
        // answer; taking it here spares the trip through the gate. A worker waits no longer
        // than this, and leaves anything short of a whole request to the gate.
        constexpr int lingerMs = 1;
        if (!nextRequestArrived(*connection, lingerMs)) {
            giveBack(std::move(connection));
            return;
        }
    }
}

void HttpServer::dispatch(std::shared_ptr<Connection> connection)
{
    const std::string client = connection->remoteIp;
    m_workers->enqueue(client, [this, connection = std::move(connection)] { serve(connection); });
}

bool HttpServer::nextRequestArrived(Connection& connection, int waitMs)
{
    if (connection.readiness(m_limits) == Connection::Readiness::Ready)
        return true;
    pollfd watched { connection.fd, POLLIN, 0 };
    if (::poll(&watched, 1, waitMs) <= 0)
        return false;
    char bytes[16 * 1024];
    const ssize_t got = ::recv(connection.fd, bytes, sizeof bytes, 0);
    if (got <= 0)
        return false;
    connection.buffer.append(bytes, static_cast<std::size_t>(got));
    return connection.readiness(m_limits) == Connection::Readiness::Ready;
}

} // namespace pelumo
