// The victim of the log-in flood benchmark: one client sending the same form POST again and
// again over one keep-alive connection, from a local address of its own choosing, so the
// service sees it as another client than the flood (wrk, from 127.0.0.1). Each latency runs
// from the request's first byte (from the connect, after the service closed the connection)
// to its answer's last.
//
//   pelumo-bench-latency ADDRESS PORT PATH BODY SOURCE SECONDS
//
// Prints "answers N p99 MS p50 MS p99.9 MS" (milliseconds; the whole time when there was no
// answer).

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in addressOf(const std::string& ip, int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + ip);
    return address;
}

int connectFrom(const sockaddr_in& source, const sockaddr_in& target)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0
        || ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads one answer; false when the connection failed or the deadline passed. `close` tells
// whether the service ends the connection after it.
bool readAnswer(int fd, Clock::time_point deadline, bool& close)
{
    std::string received;
    std::optional<std::size_t> headEnd;
    std::size_t length = 0;
    char bytes[64 * 1024];
    for (;;) {
        if (headEnd && received.size() >= *headEnd + length)
            return true;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched { fd, POLLIN, 0 };
        if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0)
            return false;
        const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
        if (got <= 0)
            return false;
        received.append(bytes, static_cast<std::size_t>(got));
        if (!headEnd) {
            const auto end = received.find("\r\n\r\n");
            if (end == std::string::npos)
                continue;
            headEnd = end + 4;
            close = false;
            std::size_t line = received.find("\r\n") + 2;
            while (line < end) {
                const std::size_t next = received.find("\r\n", line);
                const std::string field = received.substr(line, next - line);
                if (::strncasecmp(field.c_str(), "Content-Length:", 15) == 0)
                    length = std::stoul(field.substr(15));
                else if (::strncasecmp(field.c_str(), "Connection:", 11) == 0)
                    close = field.find("close") != std::string::npos;
                line = next + 2;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: pelumo-bench-latency ADDRESS PORT PATH BODY SOURCE SECONDS\n");
        return 2;
    }
    const sockaddr_in target = addressOf(argv[1], std::stoi(argv[2]));
    const sockaddr_in source = addressOf(argv[5], 0);
    const std::string body = argv[4];
    const std::string request = std::string("POST ") + argv[3] + " HTTP/1.1\r\nHost: " + argv[1]
        + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body;
    const auto duration = std::chrono::seconds(std::stoi(argv[6]));
    const auto end = Clock::now() + duration;

    std::vector<double> latencies;
    int fd = -1;
    bool failed = false;
    while (Clock::now() < end && !failed) {
        const auto start = Clock::now();
        if (fd < 0)
            fd = connectFrom(source, target);
        bool close = true;
        failed = fd < 0
            || ::send(fd, request.data(), request.size(), MSG_NOSIGNAL)
                != static_cast<ssize_t>(request.size())
            || !readAnswer(fd, end + std::chrono::seconds(60), close);
        if (!failed)
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if ((failed || close) && fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd >= 0)
        ::close(fd);
    std::sort(latencies.begin(), latencies.end());
    // The whole time when there was no answer at all.
    const auto percentile = [&](std::size_t per1000) {
        if (latencies.empty())
            return std::chrono::duration<double, std::milli>(duration).count();
        const std::size_t rank = (latencies.size() * per1000 + 999) / 1000;
        return latencies[std::clamp<std::size_t>(rank, 1, latencies.size()) - 1];
    };
    std::printf("answers %zu p99 %.3f p50 %.3f p99.9 %.3f\n", latencies.size(), percentile(990),
        percentile(500), percentile(999));
    return failed && latencies.empty() ? 1 : 0;
}
