// The floor of the service's ingest figure: a file sent over one loopback TCP connection
// with plain sockets, read and dropped on the other end, with no HTTP and none of the
// service's code. The sender reads the file in pieces and writes them out. The same sender
// also uploads the file as a multipart form to a server, so that the server is all that
// differs between the floor and the figures.
//
//   pelumo-bench-loopback FILE                          prints "loopback SECONDS s"
//   pelumo-bench-loopback FILE PORT PATH NAME=VALUE...  posts the fields, then the file as
//       the part "uploadfile", to 127.0.0.1:PORT; prints "status STATUS SECONDS s", the time
//       until the answer came

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t pieceBytes = 64 * 1024;

[[noreturn]] void fail(const char* what)
{
    std::perror(what);
    std::_Exit(1);
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

// Writes the file to the socket in pieces; false when the peer stopped reading.
bool sendFile(int file, int out)
{
    std::vector<char> piece(pieceBytes);
    for (;;) {
        const ssize_t got = ::read(file, piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail("read");
        if (got == 0)
            return true;
        if (!writeAll(out, piece.data(), static_cast<std::size_t>(got)))
            return false;
    }
}

int connectTo(const sockaddr_in& address)
{
    const int out = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (out < 0 || ::connect(out, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        fail("connect");
    return out;
}

double secondsSince(std::chrono::steady_clock::time_point started)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

int loopback(int file)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 1) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail("listen");
    const auto started = std::chrono::steady_clock::now();
    std::thread sink([listener] {
        const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            fail("accept");
        std::vector<char> piece(pieceBytes);
        for (;;) {
            const ssize_t got = ::read(peer, piece.data(), piece.size());
            if (got == 0 || (got < 0 && errno != EINTR))
                break;
        }
        ::close(peer);
    });
    const int out = connectTo(address);
    sendFile(file, out);
    ::close(out);
    sink.join();
    std::printf("loopback %.3f s\n", secondsSince(started));
    ::close(listener);
    return 0;
}

int upload(int file, int port, const std::string& path, int fields, char** field)
{
    const std::string boundary = "----pelumo-bench-loopback";
    std::string parts;
    for (int i = 0; i < fields; ++i) {
        const std::string item = field[i];
        const auto equals = item.find('=');
        parts += "--" + boundary + "\r\nContent-Disposition: form-data; name=\""
            + item.substr(0, equals) + "\"\r\n\r\n" + item.substr(equals + 1) + "\r\n";
    }
    parts += "--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"uploadfile\"; filename=\"clip.mp4\"\r\n"
          "Content-Type: video/mp4\r\n\r\n";
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    struct stat info
    { };
    if (::fstat(file, &info) != 0)
        fail("stat");
    const auto length = parts.size() + static_cast<std::size_t>(info.st_size) + tail.size();
    const std::string head = "POST " + path
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
          "Content-Type: multipart/form-data; boundary="
        + boundary + "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const auto started = std::chrono::steady_clock::now();
    const int out = connectTo(address);
    const std::string before = head + parts;
    if (writeAll(out, before.data(), before.size()) && sendFile(file, out))
        writeAll(out, tail.data(), tail.size());
    std::string answer;
    char piece[4096];
    for (;;) {
        const ssize_t got = ::read(out, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        answer.append(piece, static_cast<std::size_t>(got));
    }
    const double took = secondsSince(started);
    ::close(out);
    const auto space = answer.find(' ');
    std::printf("status %s %.3f s\n",
        space == std::string::npos ? "none" : answer.substr(space + 1, 3).c_str(), took);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 2 && argc < 4) {
        std::fprintf(stderr, "usage: pelumo-bench-loopback FILE [PORT PATH NAME=VALUE...]\n");
        return 2;
    }
    const int file = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (file < 0)
        fail(argv[1]);
    const int status = argc == 2 ? loopback(file)
                                 : upload(file, std::stoi(argv[2]), argv[3], argc - 4, argv + 4);
    ::close(file);
    return status;
}
