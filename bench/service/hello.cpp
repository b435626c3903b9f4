// The anchor of the service's throughput figures: the same HTTP library with the service
// port's own settings (configureServer, bindServer), answering every POST with a fixed form
// body of the size asked for, without any work behind it.
//
//   pelumo-bench-hello BYTES
//
// Prints "listening service=PORT" once it accepts; runs until SIGTERM or SIGINT.

#include "forms.h"
#include "httpsettings.h"
#include "options.h"

#include <csignal>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: pelumo-bench-hello BYTES\n";
        return 2;
    }
    const std::size_t bytes = std::stoul(argv[1]);
    const sigset_t stopSignals = pelumo::blockStopSignals();

    const pelumo::Options defaults;
    pelumo::HttpServer server;
    int listening = -1;
    pelumo::configureServer(server, defaults.serviceWorkers, pelumo::serviceMaxBody, listening);
    // "resultMsg=" and filler: a form of exactly the size asked for, built once.
    const std::string prefix = "resultMsg=";
    const std::string body
        = prefix + std::string(bytes > prefix.size() ? bytes - prefix.size() : 0, 'x');
    server.Post(R"(/.*)", [&body](const pelumo::http::Request&, pelumo::http::Response& res) {
        res.status = 200;
        res.set_header("Cache-Control", "no-store");
        res.set_content(body, "application/x-www-form-urlencoded");
    });
    const int port = pelumo::bindServer(server, defaults.bind, 0, listening);
    if (port <= 0)
        return 1;
    std::thread serving([&server] { server.run(); });
    while (!server.is_running())
        std::this_thread::yield();
    std::cout << "listening service=" << port << std::endl;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    serving.join();
    return 0;
}
