// Raw bytes sent to the stand-in service's two ports: requests, form bodies, multipart
// uploads, query strings and paths. The service runs in this process, so a crash or a
// sanitizer report anywhere in its parsing and handlers ends the run; after each input it
// must still answer a plain request.

#include "options.h"
#include "service.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <sodium.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace {

struct Running
{
    std::filesystem::path data;
    std::unique_ptr<pelumo::Service> service;

    Running()
    {
        std::signal(SIGPIPE, SIG_IGN);
        if (sodium_init() < 0)
            std::abort();
        char pattern[] = "/tmp/pelumo-fuzz-XXXXXX";
        data = mkdtemp(pattern);
        pelumo::Options options;
        options.data = data;
        options.servicePort = 0;
        options.mediaPort = 0;
        options.maxUpload = 1 << 20;
        options.serviceWorkers = 4;
        options.mediaWorkers = 4;
        options.transcodeWorkers = 1;
        options.transcodeTimeout = 5;
        service = std::make_unique<pelumo::Service>(options);
        if (!service->listen())
            std::abort();
        service->start();
    }

    ~Running()
    {
        service->stop();
        std::filesystem::remove_all(data);
    }
};

Running& running()
{
    static Running instance;
    return instance;
}

// Sends `bytes`; with `awaitReply`, reads until the service hangs up.
std::string exchange(int port, const std::string& bytes, bool awaitReply)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        std::abort();
    timeval timeout { 10, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        char buffer[4096];
        while (awaitReply) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n > 0)
                reply.append(buffer, std::size_t(n));
            else if (n == 0 || errno != EINTR) // libFuzzer's timeout alarm interrupts reads
                break;
        }
    }
    close(fd);
    return reply;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& service = *running().service;
    if (size == 0)
        return 0;
    // The first byte picks the port; the rest goes out as it is.
    const int port = (data[0] & 1) ? service.mediaPort() : service.servicePort();
    exchange(port, std::string(reinterpret_cast<const char*>(data) + 1, size - 1), false);
    // Inputs come faster than the service answers them, and it bounds the connections it
    // holds: a plain request may be turned away for a moment, but must be answered soon.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string check;
    while (check.rfind("HTTP/1.1 200", 0) != 0 && std::chrono::steady_clock::now() < deadline) {
        check = exchange(service.servicePort(),
            "POST /chk2/?k=1 HTTP/1.1\r\nHost: x\r\nContent-Type: "
            "application/x-www-form-urlencoded\r\n"
            "Content-Length: 5\r\nConnection: close\r\n\r\nuid=1",
            true);
        if (check.rfind("HTTP/1.1 200", 0) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (check.rfind("HTTP/1.1 200", 0) != 0) {
        std::fprintf(stderr,
            "the service gave no answer to a plain request (%zu bytes, errno %d)\n", check.size(),
            errno);
        std::abort();
    }
    return 0;
}
