// Hostile clients against the real program: connections that trickle bytes, and requests whose
// head or body would grow in memory or be read to the end before their refusal.

#include "support.h"

#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

using namespace pelumo;
using namespace pelumo::test;
using Clock = std::chrono::steady_clock;

namespace {

// A plain TCP connection to 127.0.0.1, for requests no HTTP client would send; from
// `source`, another loopback address, to play another client.
class RawConnection
{
public:
    explicit RawConnection(int port, const char* source = "127.0.0.1")
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in from {};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0
            || ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect to port " + std::to_string(port));
    }
    ~RawConnection() { ::close(m_fd); }
    [[nodiscard]] int fd() const { return m_fd; }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False once the service no longer takes bytes.
    bool send(std::string_view bytes)
    {
        // One call may accept only part of the bytes, so the rest is offered again. MSG_NOSIGNAL
        // turns a write to a closed connection into an error return; without it SIGPIPE would end
        // the test program.
        while (!bytes.empty()) {
            const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Reads whatever is there without waiting; false once the service closed.
    bool take(std::string& into)
    {
        // Drains the socket until recv has nothing more. An empty but open connection gives EAGAIN
        // and so true; an orderly close (0) or another error such as a reset gives false, and what
        // was read before it stays in the string.
        for (;;) {
            char bytes[4096];
            const ssize_t got = ::recv(m_fd, bytes, sizeof bytes, MSG_DONTWAIT);
            if (got > 0) {
                into.append(bytes, static_cast<std::size_t>(got));
                continue;
            }
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    // What arrives until the service closes, or until `limit` has passed.
    std::string answer(std::chrono::milliseconds limit)
    {
        std::string text;
        const auto deadline = Clock::now() + limit;
        // Reading comes before the clock check, so bytes already there are taken even with a zero
        // limit. Each poll lasts at most 50 ms, which bounds how far the limit is overrun; its
        // result is not needed, as the next take finds out for itself.
        while (take(text) && Clock::now() < deadline) {
            pollfd watched { m_fd, POLLIN, 0 };
            ::poll(&watched, 1, 50);
        }
        return text;
    }

private:
    int m_fd;
};

int statusOf(const std::string& answer)
{
    // The prefix is 9 characters long, so "HTTP/1.1 408 ..." gives 408. An empty or cut answer
    // gives 0, which matches no expected status.
    return answer.starts_with("HTTP/1.1 ") ? std::atoi(answer.c_str() + 9) : 0;
}

// Starts the program's peak resident size (VmHWM) afresh from its present size.
void resetPeak(pid_t pid)
{
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

// `size` zero bytes, gzip-compressed: about a thousandth of that on the wire.
std::string gzipOfZeros(std::size_t size)
{
    z_stream stream {};
    // 15 is the largest window (32 KiB), and adding 16 makes zlib write a gzip header and trailer
    // instead of its own.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char chunk[1 << 16];
    // Feeds the same 1 MiB block again and again: 60 MiB takes 60 rounds. Since fed is raised
    // before deflate runs, it equals size in the last round, and that is what selects Z_FINISH. A
    // size of 0 skips the loop and gives an empty string.
    for (std::size_t fed = 0; fed < size;) {
        const std::size_t now = std::min(zeros.size(), size - fed);
        fed += now;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(now);
        // A full output chunk means deflate may hold more, so it is called again until it leaves
        // room. Only then is the input used up and, in the last round, the trailer written.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk);
            stream.avail_out = sizeof chunk;
            deflate(&stream, fed == size ? Z_FINISH : Z_NO_FLUSH);
            out.append(chunk, sizeof chunk - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

} // namespace

TEST(Hostile, TricklingClientsHoldNoWorkerAndMeetTheirDeadline)
{
    ServiceProcess service(withArgs({ "--request-timeout", "4" }));
    struct Slow
    {
        std::unique_ptr<RawConnection> connection;
        std::string answer;
        bool open = true;
    };
    // 200 on each port, far more than either has workers.
    std::vector<Slow> slow;
    for (int i = 0; i < 400; ++i) {
        const bool media = i % 2 == 1;
        Slow one { std::make_unique<RawConnection>(
                       media ? service.mediaPort() : service.servicePort()),
            {}, true };
        // The head stops inside a header value with no blank line after it, so each byte added
        // later only lengthens that value and never completes the request.
        ASSERT_TRUE(one.connection->send(
            std::string(media ? "GET /videobank/videogreetings/thumbs/1.jpg" : "POST /chk2/")
            + " HTTP/1.1\r\nHost: a\r\nX-Slow: "));
        slow.push_back(std::move(one));
    }

    // One more byte of the same header on each unanswered connection five times a second,
    // until the service has closed them all (or a minute has passed).
    std::thread trickler([&slow] {
        // Until the join below, this thread alone uses the connections and their answers, so they
        // need no lock.
        const auto giveUp = Clock::now() + std::chrono::minutes(1);
        auto nextByte = Clock::now();
        while (Clock::now() < giveUp) {
            bool anyOpen = false;
            // Decided once per pass, so that all connections get their byte in the same pass even
            // if the clock moves on meanwhile.
            const bool due = Clock::now() >= nextByte;
            if (due)
                nextByte += std::chrono::milliseconds(200);
            for (Slow& one : slow) {
                // Reads before sending, so a connection that has its answer gets no further byte.
                // Writing to one the service has closed could bring a reset and lose an answer not
                // yet read.
                if (one.open)
                    one.open = one.connection->take(one.answer);
                if (one.open && due && one.answer.empty())
                    one.connection->send("v");
                anyOpen = anyOpen || one.open;
            }
            if (!anyOpen)
                return;
            // Wakes for an answer or a close, else when the next byte is due.
            std::vector<pollfd> watched;
            // Closed connections are left out: they would always count as readable, poll would
            // return at once, and the loop would spin.
            for (const Slow& one : slow) {
                if (one.open)
                    watched.push_back({ one.connection->fd(), POLLIN, 0 });
            }
            // Rounded up, since 0.4 ms cut down to 0 would make the loop spin until the byte is
            // due. Once that time has passed the difference is negative, which poll takes as
            // waiting without end, hence the floor of 0.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextByte - Clock::now());
            ::poll(
                watched.data(), watched.size(), static_cast<int>(std::max<long>(wait.count(), 0)));
        }
    });

    // Sent while the slow connections are being fed, one request to each port. ACCT_INVALID and
    // 404 are the ordinary answers for an unknown account and a missing thumbnail, so both
    // requests were really handled.
    const Answer check = postForm(service.serviceUrl(), "/chk2/", { { "uid", "12345" } });
    EXPECT_EQ(check.status, 200);
    EXPECT_EQ(check["resultMsg"], "ACCT_INVALID");
    EXPECT_EQ(get(service.mediaUrl(), "/videobank/videogreetings/thumbs/1.jpg").status, 404);

    // The vector may be read here only after the thread has ended.
    trickler.join();
    int open = 0;
    int refused = 0;
    for (const Slow& one : slow) {
        open += one.open ? 1 : 0;
        refused += statusOf(one.answer) == 408 ? 1 : 0;
    }
    EXPECT_EQ(open, 0);
    // Being closed is not enough: every connection must have received a 408 first.
    EXPECT_EQ(refused, 400);
}

TEST(Hostile, IdleConnectionsFromOneAddressLeaveAPlaceForAnother)
{
    ServiceProcess service;
    // More than the port's 1,024 places, all from one address, none sending a byte.
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 1100; ++i)
        idle.push_back(std::make_unique<RawConnection>(service.servicePort(), "127.0.0.3"));
    int answered = 0;
    for (int i = 0; i < 20; ++i) {
        const auto started = Clock::now();
        const Answer check
            = postForm(service.serviceUrl(), "/chk2/", { { "uid", "12345" } }, "127.0.0.2");
        if (check["resultMsg"] == "ACCT_INVALID"
            && Clock::now() - started <= std::chrono::seconds(2))
            ++answered;
    }
    EXPECT_EQ(answered, 20);
}

TEST(Hostile, HeadsAndBodiesThatWouldGrowAreRefusedFromTheHead)
{
    ServiceProcess service;
    const std::string upload = "POST /videobank/videogreetings/uservideos/uploader.php HTTP/1.1\r\n"
                               "Host: a\r\nContent-Type: multipart/form-data; boundary=b\r\n";
    const std::string login = "POST /login/ HTTP/1.1\r\nHost: a\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\n";
    const auto fields = [](int count, std::size_t size) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "X-" + std::to_string(i) + ": " + std::string(size, 'v') + "\r\n";
        return text;
    };
    const std::string inflating = gzipOfZeros(60 << 20);
    // Keeps the compressed body small on the wire, so that its refusal cannot be put down to a
    // large declared length.
    ASSERT_LT(inflating.size(), 64u * 1024);
    struct Row
    {
        const char* name;
        bool media;
        // A function rather than a string, so each large request is built only when its row runs
        // and is freed before the next. The lambdas refer to locals above, which outlive the
        // table.
        std::function<std::string()> request;
        int status;
    };
    const std::vector<Row> rows {
        // No body follows: the answer must not wait for one.
        { "form declaring 1 TiB", false,
            [&] { return login + "Content-Length: 1099511627776\r\n\r\n"; }, 413 },
        { "upload declaring 1 TiB", true,
            [&] { return upload + "Content-Length: 1099511627776\r\n\r\n"; }, 413 },
        { "gzip form inflating to 60 MiB", false,
            [&] {
                return login + "Content-Encoding: gzip\r\nContent-Length: "
                    + std::to_string(inflating.size()) + "\r\n\r\n" + inflating;
            },
            415 },
        { "gzip upload", true,
            [&] {
                return upload + "Content-Encoding: gzip\r\nContent-Length: "
                    + std::to_string(inflating.size()) + "\r\n\r\n" + inflating;
            },
            415 },
        { "chunked form of 32 MiB", false,
            [&] {
                // Chunk sizes are hexadecimal: 100000 is 1,048,576, the same as 1 << 20.
                // Thirty-two of them make 32 MiB with no length declared in the head.
                const std::string chunk = "100000\r\n" + std::string(1 << 20, 'p') + "\r\n";
                std::string body;
                for (int i = 0; i < 32; ++i)
                    body += chunk;
                return login + "Transfer-Encoding: chunked\r\n\r\n" + body + "0\r\n\r\n";
            },
            400 },
        { "deflate on a page", false,
            [] {
                return "GET / HTTP/1.1\r\nHost: a\r\nContent-Encoding: deflate\r\n"
                       "Connection: close\r\n\r\n";
            },
            415 },
        { "identity on a page", false,
            [] {
                // Identity means no encoding at all, so it must pass. Asking for a close lets the
                // reading end with the answer; on a connection kept open it would run to its full
                // time limit.
                return "GET / HTTP/1.1\r\nHost: a\r\nContent-Encoding: identity\r\n"
                       "Connection: close\r\n\r\n";
            },
            200 },
        { "a million header fields", false,
            [&] { return "GET / HTTP/1.1\r\n" + fields(1000000, 1) + "\r\n"; }, 431 },
        { "101 header fields", false,
            [&] { return "GET / HTTP/1.1\r\n" + fields(101, 1) + "\r\n"; }, 431 },
        { "20 KiB in 20 header fields", true,
            [&] {
                // Twenty fields are far below the field cap, so only their size can cause this
                // refusal.
                return "GET /videobank/videogreetings/thumbs/1.jpg HTTP/1.1\r\n" + fields(20, 1024)
                    + "\r\n";
            },
            431 },
        { "100 header fields", false,
            [&] { return "GET / HTTP/1.1\r\n" + fields(99, 1) + "Connection: close\r\n\r\n"; },
            200 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string request = row.request();
        // Without this, a peak reached in an earlier row would be charged to this one.
        resetPeak(service.pid());
        const long before = memoryKib(service.pid(), "VmRSS:");
        RawConnection connection(row.media ? service.mediaPort() : service.servicePort());
        // The result is ignored on purpose: the service may refuse and close before it has taken
        // the whole request, and the answer is what counts.
        connection.send(request);
        // Generous for an answer that needs no body; the library's own read timeout is 15 s.
        const std::string answer = connection.answer(std::chrono::seconds(5));
        EXPECT_EQ(statusOf(answer), row.status) << answer.substr(0, 200);
        // Both figures are in KiB, so the service may grow by less than 16 MiB. Holding the
        // inflated 60 MiB or the chunked 32 MiB in memory would exceed that.
        EXPECT_LT(memoryKib(service.pid(), "VmHWM:") - before, 16 * 1024);
    }
}

TEST(Hostile, AnUploadPassesThroughWithoutStayingInMemory)
{
    ServiceProcess service;
    UploadParts parts;
    parts.uid = signUp(service, "ann@example.com");
    parts.vid = "big12345";
    // Kept outside the service's data folder, with both process ids in the name so that parallel
    // runs do not share a file.
    parts.file = service.dataDir().parent_path()
        / ("upload-" + std::to_string(::getpid()) + "-" + std::to_string(service.pid()) + ".bin");
    // The temporary stream is closed at the end of this statement, so all 64 MiB are written out
    // before the upload reads them.
    std::ofstream(parts.file) << std::string(64 << 20, 'u');
    resetPeak(service.pid());
    const long before = memoryKib(service.pid(), "VmRSS:");

    const Fetched answer = upload(service, parts);
    std::filesystem::remove(parts.file);
    // Read to its end (it is not a video), on its way to disk only.
    EXPECT_EQ(answer.status, 415) << answer.body;
    // The body is four times this bound, so a service that kept it whole in memory would fail
    // here.
    EXPECT_LT(memoryKib(service.pid(), "VmHWM:") - before, 16 * 1024);
}
