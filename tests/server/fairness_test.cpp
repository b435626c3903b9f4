// One client cannot crowd out another: the workers take waiting requests client by client,
// and no client holds every worker of a port.

#include "front/taskqueue.h"
#include "support.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace pelumo;
using namespace pelumo::test;
using Clock = std::chrono::steady_clock;

namespace {

// Threads wait at it until it is opened.
class Latch
{
public:
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// A TCP connection to the service from a loopback address of its own: another client.
class ClientSocket
{
public:
    ClientSocket(const std::string& source, int port)
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in from {};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0
            || ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            throw std::runtime_error("cannot connect from " + source);
    }
    ~ClientSocket() { ::close(m_fd); }
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    void send(const std::string& bytes)
    {
        ASSERT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
    }

    // What arrived until it holds `wanted`, the service closed, or the deadline passed.
    std::string waitFor(const std::string& wanted, std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (m_received.find(wanted) == std::string::npos && Clock::now() < deadline) {
            pollfd watched { m_fd, POLLIN, 0 };
            if (::poll(&watched, 1, 100) > 0 && !take())
                break;
        }
        return m_received;
    }

    // What arrived so far, without waiting.
    std::string received()
    {
        take();
        return m_received;
    }

private:
    // False once the service closed.
    bool take()
    {
        char bytes[4096];
        for (;;) {
            const ssize_t got = ::recv(m_fd, bytes, sizeof bytes, MSG_DONTWAIT);
            if (got <= 0)
                return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            m_received.append(bytes, static_cast<std::size_t>(got));
        }
    }

    int m_fd;
    std::string m_received;
};

// The head of an upload whose body is still to come: the service tells the client to send it
// ("100 Continue") and takes it as it arrives.
const std::string slowUpload
    = "POST /videobank/videogreetings/uservideos/uploader.php HTTP/1.1\r\nHost: x\r\n"
      "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 10000000\r\n"
      "Expect: 100-continue\r\n\r\n";
const std::string continued = "100 Continue";

} // namespace

TEST(FairTaskQueue, AFreedWorkerTakesTheClientWithFewestRunningFirst)
{
    std::vector<std::string> started;
    std::mutex mutex;
    Latch first;
    Latch second;
    Latch bothRunning;
    Latch allStarted;
    int running = 0;
    const auto job = [&](const std::string& name, Latch* hold) {
        return [&, name, hold] {
            {
                const std::lock_guard lock(mutex);
                started.push_back(name);
                if (++running == 2)
                    bothRunning.open();
                if (running == 5)
                    allStarted.open();
            }
            if (hold)
                hold->wait();
        };
    };
    {
        FairTaskQueue queue(2, 2);
        queue.enqueue("a", job("a1", &first));
        queue.enqueue("a", job("a2", &second));
        bothRunning.wait();
        // Client a holds both workers; b comes after a's waiting ones.
        queue.enqueue("a", job("a3", nullptr));
        queue.enqueue("a", job("a4", nullptr));
        EXPECT_FALSE(queue.othersWaiting("a"));
        queue.enqueue("b", job("b1", nullptr));
        EXPECT_TRUE(queue.othersWaiting("a"));
        EXPECT_FALSE(queue.othersWaiting("b"));
        // One worker frees: b has none running, a still one.
        first.open();
        allStarted.wait();
        second.open();
    }
    ASSERT_EQ(started.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(started.begin() + 2, started.end()),
        (std::vector<std::string> { "b1", "a3", "a4" }));
}

TEST(Fairness, SlowUploadsHoldNoWorkerAndAnotherClientIsAnswered)
{
    // Three media workers; a long grace, so the uploads stay open for the whole test.
    ServiceProcess service(withArgs({ "--media-workers", "3", "--request-timeout", "60" }));
    const int port = service.mediaPort();
    // Far more than the workers: each costs a connection, and its body a worker only while a
    // piece of it is written.
    std::vector<std::unique_ptr<ClientSocket>> uploads;
    for (int i = 0; i < 8; ++i) {
        uploads.push_back(std::make_unique<ClientSocket>("127.0.0.1", port));
        uploads.back()->send(slowUpload);
    }
    for (const auto& upload : uploads)
        ASSERT_NE(upload->waitFor(continued, std::chrono::seconds(30)).find(continued),
            std::string::npos);

    ClientSocket other("127.0.0.2", port);
    other.send("GET /videobank/videogreetings/thumbs/1.jpg HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(other.waitFor("\r\n\r\n", std::chrono::seconds(10)).starts_with("HTTP/1.1 404"));
    // The same client's own next request is not held back by its uploads either.
    ClientSocket same("127.0.0.1", port);
    same.send("GET /videobank/videogreetings/thumbs/1.jpg HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(same.waitFor("\r\n\r\n", std::chrono::seconds(10)).starts_with("HTTP/1.1 404"));
}
