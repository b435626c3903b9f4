#include "front/httpserver.h"

#include "front/forms.h"
#include "front/forwarding.h"
#include "support/log.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fcntl.h>
#include <limits>
#include <list>
#include <optional>
#include <set>
#include <sodium.h>
#include <strings.h>
#include <unordered_map>

namespace pelumo {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Of a body or an answer, read or produced at a time.
constexpr std::size_t chunkBytes = 64 * 1024;
// Of an upload from a client that sends faster than its pieces are taken.
constexpr std::size_t streamedChunkBytes = 1024 * 1024;
// After a refusal the client may still be sending; reading and dropping that for a moment,
// rather than closing on it, keeps its kernel from discarding the answer.
constexpr auto drainTime = std::chrono::seconds(2);
// How late past its deadline a socket operation may be cancelled.
constexpr auto sweepTick = std::chrono::milliseconds(100);

std::string text(beast::string_view view)
{
    return { view.data(), view.size() };
}

bool same(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent escapes decoded; "+" is a space where `plus` (query and form text, not paths).
std::string decoded(std::string_view in, bool plus)
{
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0
            && hexValue(in[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
            i += 2;
        } else {
            out += plus && in[i] == '+' ? ' ' : in[i];
        }
    }
    return out;
}

// name=value pairs joined by "&"; a pair repeated exactly counts once.
void parseQuery(std::string_view in, http::Params& params)
{
    std::set<std::string_view> seen;
    while (!in.empty()) {
        const auto amp = in.find('&');
        const auto pair = in.substr(0, amp);
        in = amp == std::string_view::npos ? std::string_view() : in.substr(amp + 1);
        if (pair.empty() || !seen.insert(pair).second)
            continue;
        const auto equals = pair.find('=');
        params.emplace(decoded(pair.substr(0, equals), true),
            equals == std::string_view::npos ? std::string()
                                             : decoded(pair.substr(equals + 1), true));
    }
}

std::optional<ssize_t> rangeBound(std::string_view digits)
{
    if (digits.empty())
        return -1;
    if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return static_cast<ssize_t>(std::stoll(std::string(digits)));
}

// "bytes=0-99,200-,-50": false when it is not that shape.
bool parseRanges(std::string_view header, http::Ranges& ranges)
{
    if (!header.starts_with("bytes="))
        return false;
    header.remove_prefix(6);
    while (!header.empty()) {
        const auto comma = header.find(',');
        auto item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        const auto dash = item.find('-');
        if (dash == std::string_view::npos)
            return false;
        const auto first = rangeBound(item.substr(0, dash));
        const auto last = rangeBound(item.substr(dash + 1));
        if (!first || !last || (*first < 0 && *last < 0))
            return false;
        ranges.emplace_back(*first, *last);
    }
    return !ranges.empty();
}

// Whether a read ended because the client left (or the connection was closed here).
bool gone(beast::error_code error)
{
    return error == bhttp::error::end_of_stream || error == asio::error::eof
        || error == asio::error::connection_reset || error == asio::error::operation_aborted;
}

void closeOnExec(int fd)
{
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

} // namespace

struct HttpServer::Engine
{
    explicit Engine(HttpServer& owner)
        : server(owner)
        , acceptor(asio::make_strand(io))
    { }

    void accept();
    // Every tick, cancels the socket operations whose deadline has passed.
    void sweep();
    // Whether a new connection from `peer` may stay: when the port is full, a client holding
    // less than its share takes the place of a waiting connection of the client holding most.
    bool admit(const std::string& peer);
    void add(Session& session);
    void remove(Session& session);

    HttpServer& server;
    asio::io_context io;
    tcp::acceptor acceptor;
    asio::steady_timer sweepTimer { io };
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> busy;
    std::unique_ptr<FairTaskQueue> workers;
    std::mutex mutex;
    std::unordered_map<std::string, std::list<Session*>> clients;
    std::size_t open = 0;
    bool stopping = false;
};

class HttpServer::Session : public std::enable_shared_from_this<Session>
{
public:
    Session(Engine& engine, tcp::socket socket, std::string peer)
        : m_engine(engine)
        , m_limits(engine.server.m_limits)
        , m_socket(std::move(socket))
        , m_peer(std::move(peer))
    { }
    ~Session() { m_engine.remove(*this); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void start()
    {
        m_engine.add(*this);
        waitForRequest();
    }

    [[nodiscard]] const std::string& peer() const { return m_peer; }

    // From any thread: closes the connection if it only waits for a request.
    void closeIfWaiting()
    {
        asio::post(m_socket.get_executor(), [self = weak_from_this()] {
            if (const auto session = self.lock()) {
                if (session->m_phase == Phase::Idle || session->m_phase == Phase::Head
                    || session->m_phase == Phase::Draining)
                    session->close();
            }
        });
    }

private:
    enum class Phase { Idle, Head, Body, Working, Writing, Draining, Closed };

    std::shared_ptr<Session> self() { return shared_from_this(); }

    // A deadline for the socket operation about to start: when it passes, the port's sweep
    // cancels that operation, which ends with operation_aborted, and m_timedOut tells why.
    // One sweep for all connections rather than a timer each: setting and cancelling a timer
    // around every read and write wakes the I/O threads several times a request.
    void arm(Clock::time_point deadline)
    {
        m_timedOut = false;
        m_deadline = deadline;
    }
    void disarm() { m_deadline = Clock::time_point::max(); }

public:
    // Whether the socket operation's deadline has passed; from the sweep.
    [[nodiscard]] bool late(Clock::time_point now) const
    {
        return m_deadline.load(std::memory_order_relaxed) <= now;
    }

    // On the connection's own executor: cancels the operation if its deadline passed.
    void expire()
    {
        asio::post(m_socket.get_executor(), [self = self()] {
            // The operation may have ended, and another begun, since the sweep looked.
            if (!self->late(Clock::now()))
                return;
            self->disarm();
            self->m_timedOut = true;
            beast::error_code ignored;
            self->m_socket.cancel(ignored);
        });
    }

private:
    void waitForRequest()
    {
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(m_limits.headBytes));
        // The head is judged first: a declared length over the limit is 413, not a parse error.
        // (boost::none here would compare as smaller than any length.)
        m_parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        m_req = {};
        m_res = {};
        m_route = nullptr;
        m_received = 0;
        m_filled = 0;
        m_close = false;
        m_given = false;
        m_readFailed = false;
        if (m_chunk.size() > chunkBytes) {
            m_chunk.resize(chunkBytes);
            m_chunk.shrink_to_fit();
        }
        m_taken.clear();
        m_taken.shrink_to_fit();
        if (m_buffer.size() > 0) {
            m_firstByte = Clock::now();
            readHead();
            return;
        }
        m_phase = Phase::Idle;
        if (m_engine.stopping) {
            close();
            return;
        }
        arm(Clock::now() + m_limits.idleTimeout);
        m_socket.async_read_some(
            m_buffer.prepare(16 * 1024), [self = self()](beast::error_code error, std::size_t got) {
                self->disarm();
                if (error || got == 0) {
                    self->close();
                    return;
                }
                self->m_buffer.commit(got);
                self->m_firstByte = Clock::now();
                self->readHead();
            });
    }

    void readHead()
    {
        m_phase = Phase::Head;
        arm(m_firstByte + m_limits.requestTimeout);
        bhttp::async_read_header(m_socket, m_buffer, *m_parser,
            [self = self()](beast::error_code error, std::size_t size) {
                // A head that arrived whole in one read is parsed past the limit.
                if (!error && size > self->m_limits.headBytes)
                    error = bhttp::error::header_limit;
                self->onHead(error);
            });
    }

    // A read of the head or body that failed: too slow, the client gone, or bytes that are
    // no request.
    void readFailed(beast::error_code error)
    {
        if (m_timedOut)
            refuse(408);
        else if (gone(error))
            close();
        else
            refuse(400);
    }

    void onHead(beast::error_code error)
    {
        disarm();
        if (error) {
            if (!m_timedOut && error == bhttp::error::header_limit)
                refuse(431);
            else
                readFailed(error);
            return;
        }
        const auto& head = m_parser->get();
        if (static_cast<std::size_t>(std::distance(head.begin(), head.end()))
            > m_limits.headFields) {
            refuse(431);
            return;
        }
        if (head.target().size() > m_limits.targetBytes) {
            refuse(414);
            return;
        }
        std::string forwardedFor;
        for (const auto& field : head) {
            const std::string name = text(field.name_string());
            const std::string value = text(field.value());
            // Before any body is read: the app never compresses, and a compressed body would
            // grow past the limit in memory.
            if (same(name, "Content-Encoding") && !same(value, "identity")) {
                refuse(415, "content encoding not accepted");
                return;
            }
            if (same(name, "X-Forwarded-For"))
                forwardedFor += (forwardedFor.empty() ? "" : ",") + value;
            m_req.headers.emplace(name, value);
        }
        if (m_parser->content_length() && *m_parser->content_length() > m_limits.body) {
            refuse(413, "request over the size limit");
            return;
        }
        m_req.method = text(head.method_string());
        const std::string_view target(head.target().data(), head.target().size());
        const auto question = target.find('?');
        m_req.path = decoded(target.substr(0, question), false);
        if (question != std::string_view::npos)
            parseQuery(target.substr(question + 1), m_req.params);
        const auto& proxies = m_engine.server.m_trustedProxies;
        m_req.remote_addr = proxies.empty() ? m_peer : clientAddress(m_peer, forwardedFor, proxies);
        m_headOnly = m_req.method == "HEAD";
        if (m_req.has_header("Range")
            && !parseRanges(m_req.get_header_value("Range"), m_req.ranges)) {
            m_req.ranges.clear();
            sendText(m_res, 416, "range not satisfiable");
            answer();
            return;
        }
        for (const Route& route : m_engine.server.m_routes) {
            const bool method
                = route.method == m_req.method || (route.method == "GET" && m_headOnly);
            if (method && route.pattern.match(m_req.path, m_req.matches)) {
                m_route = &route;
                break;
            }
        }
        if (!m_route) {
            sendText(m_res, 404, "not found");
            answer();
            return;
        }
        // Only now, with nothing refused, is the client asked for its body.
        if (same(m_req.get_header_value("Expect"), "100-continue") && !m_parser->is_done()) {
            m_phase = Phase::Writing;
            arm(Clock::now() + m_limits.ioTimeout);
            static const std::string goOn = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(m_socket, asio::buffer(goOn),
                [self = self()](beast::error_code written, std::size_t) {
                    self->disarm();
                    if (written)
                        self->close();
                    else
                        self->startBody();
                });
            return;
        }
        startBody();
    }

    void startBody()
    {
        m_parser->body_limit(m_limits.body);
        if (!m_route->streamed) {
            readBody();
            return;
        }
        work([this] { m_receiver = m_route->streamed(m_req, m_res); },
            [this] {
                if (!m_receiver) {
                    answer();
                    return;
                }
                m_bodyStart = Clock::now();
                readBody();
            });
    }

    [[nodiscard]] Clock::time_point bodyDeadline() const
    {
        if (!m_route || !m_route->streamed)
            return m_firstByte + m_limits.requestTimeout;
        // The grace, plus the time the bytes received so far earn at the minimum rate.
        const auto earned = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(m_received)
                / static_cast<double>(std::max<std::size_t>(m_limits.bodyRate, 1))));
        return std::min(
            Clock::now() + m_limits.ioTimeout, m_bodyStart + m_limits.requestTimeout + earned);
    }

    void readBody()
    {
        if (m_parser->is_done()) {
            bodyDone(true);
            return;
        }
        m_phase = Phase::Body;
        // Only connections that send a body hold a buffer for it.
        if (m_chunk.empty()) {
            m_chunk.resize(chunkBytes);
            // The parser reads the socket through m_buffer, at most its free room at a time.
            m_buffer.reserve(chunkBytes);
        }
        arm(bodyDeadline());
        auto& body = m_parser->get().body();
        body.data = m_chunk.data() + m_filled;
        body.size = m_chunk.size() - m_filled;
        m_reading = true;
        bhttp::async_read_some(m_socket, m_buffer, *m_parser,
            [self = self()](beast::error_code error, std::size_t) { self->onBody(error); });
    }

    void onBody(beast::error_code error)
    {
        disarm();
        m_reading = false;
        if (error == bhttp::error::need_buffer)
            error = {};
        const std::size_t got = m_chunk.size() - m_filled - m_parser->get().body().size;
        m_received += got;
        // The body no longer matters once the answer is under way: a receiver failed.
        if (m_phase == Phase::Writing || m_phase == Phase::Draining || m_phase == Phase::Closed)
            return;
        const bool streamed = m_route && m_route->streamed;
        if (streamed && (m_given || (m_taking && error))) {
            // The receiver gave up, or the read failed while it has the piece before; the
            // body ends once it is back.
            m_readFailed = m_readFailed || error;
            if (!m_taking)
                afterPiece();
            return;
        }
        if (error) {
            m_close = true;
            if (streamed) {
                bodyDone(false);
                return;
            }
            readFailed(error);
            return;
        }
        if (!streamed) {
            m_req.body.append(m_chunk.data(), got);
            readBody();
            return;
        }
        // What is already here joins this piece: a fast client's body goes to the workers in
        // pieces of up to a MiB, a slow one's as it comes.
        // While the receiver takes the piece before, this one fills up.
        m_filled += got;
        beast::error_code ignored;
        if (!m_parser->is_done() && m_filled < m_chunk.size()
            && (m_taking || m_buffer.size() > 0 || m_socket.available(ignored) > 0)) {
            readBody();
            return;
        }
        if (!m_taking)
            handOn();
    }

    // Gives the piece read to the receiver on a worker and, while it takes it, reads the
    // next one into the other buffer: the socket and the receiver's disk work side by side.
    void handOn()
    {
        if (m_filled == 0 && m_parser->is_done()) {
            bodyDone(true);
            return;
        }
        // A client that fills its piece gets a larger one, once.
        const bool full = m_filled == m_chunk.size();
        std::swap(m_chunk, m_taken);
        if (m_chunk.size() < m_taken.size() || (full && m_chunk.size() < streamedChunkBytes))
            m_chunk.resize(full ? streamedChunkBytes : m_taken.size());
        m_taking = true;
        auto more = std::make_shared<bool>(true);
        work(
            [this, more, size = m_filled] {
                *more = size == 0 || m_receiver->receive(m_taken.data(), size);
            },
            [this, more] {
                m_taking = false;
                if (!*more)
                    m_given = true;
                afterPiece();
            });
        m_filled = 0;
        if (!m_parser->is_done())
            readBody();
    }

    // Once the receiver has returned a piece: on to the next, or to the end of the body.
    void afterPiece()
    {
        if (m_given || m_readFailed) {
            // A read still under way ends first; it comes back here.
            if (m_reading) {
                beast::error_code ignored;
                m_socket.cancel(ignored);
                return;
            }
            m_close = true;
            bodyDone(false);
            return;
        }
        if (m_reading)
            return;
        handOn();
    }

    void bodyDone(bool complete)
    {
        m_bodyComplete = complete;
        if (m_route && m_route->streamed) {
            work(
                [this] {
                    const auto receiver = std::move(m_receiver);
                    receiver->finish(m_bodyComplete, m_res);
                },
                [this] { answer(); });
            return;
        }
        if (::strncasecmp(m_req.get_header_value("Content-Type").c_str(),
                "application/x-www-form-urlencoded", 33)
            == 0)
            parseQuery(m_req.body, m_req.params);
        if (answeredQuickly()) {
            answer();
            return;
        }
        work([this] { m_route->handler(m_req, m_res); }, [this] { answer(); });
    }

    bool answeredQuickly()
    {
        if (!m_route->quick)
            return false;
        try {
            return m_route->quick(m_req, m_res);
        } catch (const std::exception&) {
            // The handler, on a worker, answers it or tells what went wrong.
            m_res = {};
            return false;
        }
    }

    void failed(const std::string& what)
    {
        logLine(
            LogLevel::Error, LogCategory::Front, "internal error on " + m_req.path + ": " + what);
        m_res = {};
        sendText(m_res, 500, "internal error");
    }

    // Runs `job` on a worker of this port, in the client's turn, then `then` back here. A job
    // that throws is answered 500 instead, and its connection closes.
    void work(std::function<void()> job, std::function<void()> then)
    {
        m_phase = Phase::Working;
        m_engine.workers->enqueue(m_req.remote_addr.empty() ? m_peer : m_req.remote_addr,
            [self = self(), job = std::move(job), then = std::move(then)]() mutable {
                bool failed = false;
                try {
                    job();
                } catch (const std::exception& e) {
                    self->failed(e.what());
                    self->m_receiver.reset();
                    failed = true;
                }
                auto executor = self->m_socket.get_executor();
                asio::post(executor, [self = std::move(self), then = std::move(then), failed] {
                    if (!failed) {
                        then();
                        return;
                    }
                    self->m_close = true;
                    self->answer();
                });
            });
    }

    // A short answer for a request no handler will see; the connection then drains.
    void refuse(int status, const std::string& reason = "request refused")
    {
        m_res = {};
        sendText(m_res, status, reason);
        m_close = true;
        logLine(LogLevel::Info, LogCategory::Front,
            m_peer + " " + std::to_string(status) + " "
                + text(
                    bhttp::obsolete_reason(bhttp::int_to_status(static_cast<unsigned>(status)))));
        m_logged = true;
        answer();
    }

    // The answer's body as pieces: literal text, then `length` bytes from `offset` of the
    // content.
    struct Piece
    {
        std::string text;
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    void answer()
    {
        m_phase = Phase::Writing;
        if (m_res.status == -1)
            m_res.status = 200;
        if (m_res.status >= 400 && m_res.body.empty() && !m_res.content_provider)
            sendText(m_res, m_res.status, m_res.status == 404 ? "not found" : "request refused");
        const bool streamed = static_cast<bool>(m_res.content_provider);
        const std::size_t size = streamed ? m_res.content_length : m_res.body.size();
        std::string type = m_res.headers.contains("Content-Type")
            ? m_res.headers.find("Content-Type")->second
            : std::string();
        m_pieces.clear();
        m_provider = m_res.content_provider;
        if (!m_provider && !m_res.body.empty()) {
            m_provider = [body = std::make_shared<std::string>(std::move(m_res.body))](
                             std::size_t offset, std::size_t length, http::DataSink& sink) {
                return sink.write(body->data() + offset, std::min(length, body->size() - offset));
            };
        }
        std::size_t contentLength = size;
        if (m_res.status == 200 && !m_req.ranges.empty() && size > 0)
            contentLength = applyRanges(size, type);
        else if (size > 0)
            m_pieces.push_back({ {}, 0, size });

        if (!m_close) {
            m_close = !m_parser || !m_parser->is_done() || !m_parser->keep_alive()
                || ++m_served >= m_limits.requestsPerConnection || m_engine.stopping
                || same(m_res.headers.count("Connection") ? m_res.headers.find("Connection")->second
                                                          : "",
                    "close");
        }
        std::string head = "HTTP/1.1 " + std::to_string(m_res.status) + " "
            + text(
                bhttp::obsolete_reason(bhttp::int_to_status(static_cast<unsigned>(m_res.status))))
            + "\r\n";
        for (const auto& [name, value] : m_res.headers) {
            if (!same(name, "Content-Length") && !same(name, "Connection")
                && !(same(name, "Content-Type") && m_res.status == 206 && m_pieces.size() > 1))
                head += name + ": " + value + "\r\n";
        }
        if (m_res.status == 206 && m_pieces.size() > 1)
            head += "Content-Type: multipart/byteranges; boundary=" + m_boundary + "\r\n";
        if (!m_res.headers.contains("X-Content-Type-Options"))
            head += "X-Content-Type-Options: nosniff\r\n";
        head += "Content-Length: " + std::to_string(contentLength) + "\r\n";
        if (m_close)
            head += "Connection: close\r\n";
        else if (m_parser->get().version() == 10)
            head += "Connection: keep-alive\r\n";
        head += "\r\n";
        if (m_headOnly)
            m_pieces.clear();
        if (!m_logged) {
            // Path only: queries carry nothing worth keeping, and bodies may hold passwords.
            logLine(LogLevel::Info, LogCategory::Front,
                m_req.remote_addr + " " + m_req.method + " " + m_req.path + " "
                    + std::to_string(m_res.status));
        }
        m_logged = false;
        m_piece = 0;
        m_pieceDone = 0;
        m_out = std::move(head);
        // A short body goes out with the head.
        if (m_pieces.size() == 1 && m_pieces[0].text.empty() && !streamed && m_res.status != 206
            && m_provider) {
            http::DataSink sink;
            sink.write = [this](const char* data, std::size_t length) {
                m_out.append(data, length);
                return true;
            };
            m_provider(0, m_pieces[0].length, sink);
            m_pieces.clear();
        }
        write(std::move(m_out), [this] { writePieces(); });
    }

    // Turns the answer into the ranges asked for; their length in all. A range that cannot be
    // served makes the answer 416.
    std::size_t applyRanges(std::size_t size, const std::string& type)
    {
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        for (auto [first, last] : m_req.ranges) {
            if (first < 0) {
                first = static_cast<ssize_t>(size)
                    - std::min<ssize_t>(last, static_cast<ssize_t>(size));
                last = static_cast<ssize_t>(size) - 1;
            } else if (last < 0 || last >= static_cast<ssize_t>(size)) {
                last = static_cast<ssize_t>(size) - 1;
            }
            if (first > last || first >= static_cast<ssize_t>(size)) {
                m_res = {};
                m_provider = nullptr;
                m_res.set_header("Content-Range", "bytes */" + std::to_string(size));
                sendText(m_res, 416, "range not satisfiable");
                m_pieces.clear();
                m_pieces.push_back({ m_res.body, 0, 0 });
                return m_res.body.size();
            }
            spans.emplace_back(first, last);
        }
        m_res.status = 206;
        const auto rangeText = [size](std::size_t first, std::size_t last) {
            return "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/"
                + std::to_string(size);
        };
        if (spans.size() == 1) {
            m_res.set_header("Content-Range", rangeText(spans[0].first, spans[0].second));
            m_pieces.push_back({ {}, spans[0].first, spans[0].second - spans[0].first + 1 });
            return spans[0].second - spans[0].first + 1;
        }
        unsigned char random[8];
        randombytes_buf(random, sizeof random);
        m_boundary.clear();
        static constexpr char hex[] = "0123456789abcdef";
        for (const unsigned char byte : random) {
            m_boundary += hex[byte >> 4];
            m_boundary += hex[byte & 15];
        }
        std::size_t total = 0;
        for (const auto& [first, last] : spans) {
            std::string partHead = "--" + m_boundary + "\r\nContent-Type: " + type
                + "\r\nContent-Range: " + rangeText(first, last) + "\r\n\r\n";
            total += partHead.size() + (last - first + 1) + 2;
            m_pieces.push_back({ std::move(partHead), first, last - first + 1 });
            m_pieces.push_back({ "\r\n", 0, 0 });
        }
        const std::string end = "--" + m_boundary + "--\r\n";
        m_pieces.push_back({ end, 0, 0 });
        return total + end.size();
    }

    void write(std::string bytes, std::function<void()> then)
    {
        m_phase = Phase::Writing;
        auto buffer = std::make_shared<std::string>(std::move(bytes));
        arm(Clock::now() + m_limits.ioTimeout);
        asio::async_write(m_socket, asio::buffer(*buffer),
            [self = self(), buffer, then = std::move(then)](beast::error_code error, std::size_t) {
                self->disarm();
                if (error) {
                    self->close();
                    return;
                }
                then();
            });
    }

    void writePieces()
    {
        if (m_piece == m_pieces.size()) {
            answered();
            return;
        }
        Piece& piece = m_pieces[m_piece];
        if (!piece.text.empty()) {
            std::string literal = std::move(piece.text);
            piece.text.clear();
            write(std::move(literal), [this] { writePieces(); });
            return;
        }
        if (m_pieceDone == piece.length) {
            ++m_piece;
            m_pieceDone = 0;
            writePieces();
            return;
        }
        // Reading the content (a file) is blocking work: a worker does it, a piece at a time.
        auto out = std::make_shared<std::string>();
        auto ok = std::make_shared<bool>(false);
        const std::size_t offset = piece.offset + m_pieceDone;
        const std::size_t length = std::min(chunkBytes, piece.length - m_pieceDone);
        work(
            [this, out, ok, offset, length] {
                http::DataSink sink;
                sink.write = [&out, length](const char* data, std::size_t size) {
                    out->append(data, std::min(size, length - out->size()));
                    return true;
                };
                try {
                    *ok = m_provider(offset, length, sink) && !out->empty();
                } catch (const std::exception& e) {
                    logLine(LogLevel::Error, LogCategory::Front,
                        "internal error on " + m_req.path + ": " + e.what());
                }
            },
            [this, out, ok] {
                if (!*ok) {
                    close();
                    return;
                }
                m_pieceDone += out->size();
                write(std::move(*out), [this] { writePieces(); });
            });
    }

    void answered()
    {
        m_provider = nullptr;
        if (!m_close) {
            waitForRequest();
            return;
        }
        if (m_parser && m_parser->is_done()) {
            close();
            return;
        }
        drain();
    }

    void drain()
    {
        m_phase = Phase::Draining;
        beast::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        m_drainUntil = Clock::now() + drainTime;
        m_chunk.resize(chunkBytes);
        drainSome();
    }

    void drainSome()
    {
        arm(m_drainUntil);
        m_socket.async_read_some(
            asio::buffer(m_chunk), [self = self()](beast::error_code error, std::size_t) {
                self->disarm();
                if (error)
                    self->close();
                else
                    self->drainSome();
            });
    }

    void close()
    {
        m_phase = Phase::Closed;
        disarm();
        beast::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_both, ignored);
        m_socket.close(ignored);
    }

    Engine& m_engine;
    const RequestLimits& m_limits;
    tcp::socket m_socket;
    std::atomic<Clock::time_point> m_deadline = Clock::time_point::max();
    const std::string m_peer;
    std::vector<char> m_chunk;
    std::size_t m_filled = 0; // of m_chunk, by a streamed body's piece not yet handed on
    std::vector<char> m_taken; // the piece a streamed body's receiver is taking
    bool m_reading = false; // a read of the body is under way
    bool m_taking = false; // the receiver is taking m_taken
    bool m_given = false; // the receiver wants no more of the body
    bool m_readFailed = false; // a read ended in an error while the receiver had a piece
    beast::flat_buffer m_buffer;
    std::optional<bhttp::request_parser<bhttp::buffer_body>> m_parser;
    Phase m_phase = Phase::Idle;
    bool m_timedOut = false;
    Clock::time_point m_firstByte;
    Clock::time_point m_bodyStart;
    Clock::time_point m_drainUntil;
    std::uint64_t m_received = 0;
    std::size_t m_served = 0;
    const Route* m_route = nullptr;
    http::Request m_req;
    http::Response m_res;
    std::unique_ptr<http::BodyReceiver> m_receiver;
    bool m_bodyComplete = false;
    bool m_headOnly = false;
    bool m_close = false;
    bool m_logged = false;
    http::ContentProvider m_provider;
    std::vector<Piece> m_pieces;
    std::size_t m_piece = 0;
    std::size_t m_pieceDone = 0;
    std::string m_boundary;
    std::string m_out;
};

void HttpServer::Engine::accept()
{
    acceptor.async_accept(
        asio::make_strand(io), [this](beast::error_code error, tcp::socket socket) {
            if (error == asio::error::operation_aborted || !acceptor.is_open())
                return;
            if (!error) {
                closeOnExec(socket.native_handle());
                beast::error_code ignored;
                const auto peer = socket.remote_endpoint(ignored).address().to_string();
                if (admit(peer)) {
                    socket.set_option(tcp::no_delay(true), ignored);
                    std::make_shared<Session>(*this, std::move(socket), peer)->start();
                } else {
                    socket.close(ignored);
                }
            }
            accept();
        });
}

void HttpServer::Engine::sweep()
{
    sweepTimer.expires_after(sweepTick);
    sweepTimer.async_wait([this](beast::error_code error) {
        if (error)
            return;
        std::vector<std::shared_ptr<Session>> late;
        bool again = true;
        {
            const std::lock_guard lock(mutex);
            const auto now = Clock::now();
            for (auto& [peer, sessions] : clients) {
                for (Session* session : sessions) {
                    // Null when it is being destroyed, waiting for this lock.
                    if (session->late(now)) {
                        if (auto held = session->weak_from_this().lock())
                            late.push_back(std::move(held));
                    }
                }
            }
            // Once the last connection is gone the port may stop.
            again = !stopping || open > 0;
        }
        // Outside the lock: the last reference to a session may go here, and its destructor
        // takes the lock.
        for (const auto& session : late)
            session->expire();
        if (again)
            sweep();
    });
}

bool HttpServer::Engine::admit(const std::string& peer)
{
    const std::lock_guard lock(mutex);
    const auto& limits = server.m_limits;
    if (stopping)
        return false;
    if (open < limits.connections)
        return true;
    const auto mine = clients.find(peer);
    const std::size_t held = mine == clients.end() ? 0 : mine->second.size();
    const std::size_t share
        = limits.connections / (clients.size() + (mine == clients.end() ? 1 : 0));
    if (held >= share)
        return false;
    auto busiest = clients.end();
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (busiest == clients.end() || it->second.size() > busiest->second.size())
            busiest = it;
    }
    if (busiest == clients.end() || busiest->second.size() <= held + 1)
        return false;
    // Its oldest connection; one that is serving a request finishes that and closes.
    busiest->second.front()->closeIfWaiting();
    busiest->second.splice(busiest->second.end(), busiest->second, busiest->second.begin());
    return true;
}

void HttpServer::Engine::add(Session& session)
{
    const std::lock_guard lock(mutex);
    ++open;
    clients[session.peer()].push_back(&session);
}

void HttpServer::Engine::remove(Session& session)
{
    const std::lock_guard lock(mutex);
    const auto mine = clients.find(session.peer());
    if (mine != clients.end()) {
        mine->second.remove(&session);
        if (mine->second.empty())
            clients.erase(mine);
        --open;
    }
    if (stopping && open == 0)
        busy.reset();
}

HttpServer::HttpServer()
    : m_engine(std::make_unique<Engine>(*this))
{ }

HttpServer::~HttpServer()
{
    stop();
}

void HttpServer::Get(const std::string& pattern, http::Handler handler)
{
    m_routes.push_back({ "GET", http::RoutePattern(pattern), std::move(handler), {}, {} });
}

void HttpServer::Post(const std::string& pattern, http::Handler handler)
{
    m_routes.push_back({ "POST", http::RoutePattern(pattern), std::move(handler), {}, {} });
}

void HttpServer::Post(const std::string& pattern, http::QuickHandler quick, http::Handler handler)
{
    m_routes.push_back(
        { "POST", http::RoutePattern(pattern), std::move(handler), {}, std::move(quick) });
}

void HttpServer::PostStreamed(const std::string& pattern, http::StreamingHandler handler)
{
    m_routes.push_back({ "POST", http::RoutePattern(pattern), {}, std::move(handler), {} });
}

int HttpServer::bind(const std::string& address, int port)
{
    beast::error_code error;
    const auto ip = asio::ip::make_address(address, error);
    if (error)
        return -1;
    const tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
    auto& acceptor = m_engine->acceptor;
    acceptor.open(endpoint.protocol(), error);
    if (error)
        return -1;
    closeOnExec(acceptor.native_handle());
    // SO_REUSEADDR only, never SO_REUSEPORT, which would let a second instance share a busy
    // port and take half of its connections.
    acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    acceptor.bind(endpoint, error);
    if (!error)
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        acceptor.close(error);
        return -1;
    }
    return acceptor.local_endpoint(error).port();
}

void HttpServer::run()
{
    auto& engine = *m_engine;
    // One worker stays for clients other than the busiest, whatever it sends.
    engine.workers = std::make_unique<FairTaskQueue>(
        m_workerCount, std::max<std::size_t>(m_workerCount, 2) - 1);
    {
        const std::lock_guard lock(engine.mutex);
        if (engine.stopping)
            return;
        engine.busy.emplace(engine.io.get_executor());
    }
    asio::post(engine.acceptor.get_executor(), [&engine] { engine.accept(); });
    engine.sweep();
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < ioThreads; ++i)
        threads.emplace_back([&engine] { engine.io.run(); });
    m_running = true;
    engine.io.run();
    for (auto& thread : threads)
        thread.join();
    // Every connection is closed; what they left to the workers has run.
    engine.workers->shutdown();
    m_running = false;
}

void HttpServer::stop()
{
    auto& engine = *m_engine;
    const std::lock_guard lock(engine.mutex);
    if (engine.stopping)
        return;
    engine.stopping = true;
    asio::post(engine.acceptor.get_executor(), [&engine] {
        beast::error_code ignored;
        engine.acceptor.close(ignored);
    });
    for (auto& [peer, sessions] : engine.clients) {
        for (Session* session : sessions)
            session->closeIfWaiting();
    }
    if (engine.open == 0)
        engine.busy.reset();
}

} // namespace pelumo
