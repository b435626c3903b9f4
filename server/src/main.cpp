/*
 * Starts the service and keeps the main thread waiting for a stop signal. Signals are blocked
 * before the Service object exists, so that threads it starts inherit the mask. The exit status is
 * 2 for bad options, 1 when starting fails or an exception arrives, and 0 after help or a normal
 * stop.
 */
#include "front/httpsettings.h"
#include "options.h"
#include "service.h"
#include "support/log.h"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <sodium.h>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    const auto parsed = pelumo::parseOptions({ argv + 1, argv + argc });
    if (parsed.help) {
        std::cout << parsed.message;
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "pelumo-service: " << parsed.message << "\n\n" << pelumo::usage();
        return 2;
    }
    pelumo::setLogLevel(parsed.options->logLevel);
    // A repeated initialisation returns 1, so a negative result alone means failure.
    if (sodium_init() < 0) {
        pelumo::logLine(
            pelumo::LogLevel::Error, pelumo::LogCategory::Service, "libsodium cannot start");
        return 1;
    }
    const sigset_t stopSignals = pelumo::blockStopSignals();
    // Each port keeps up to 1024 connections open while they send their requests; the usual
    // soft limit of 1024 descriptors for the whole process would run out first.
    rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 16384) {
        // A process may raise its soft limit up to the hard one without privileges. With a hard
        // limit of 4096 it gets 4096, and start-up goes on.
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 16384);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    try {
        pelumo::Service service(*parsed.options);
        if (!service.listen())
            return 1;
        service.start();
        std::cout << "pelumo-service listening service=" << service.servicePort()
                  << " media=" << service.mediaPort() << std::endl;
        int signal = 0;
        // A signal that came during start-up is still pending because it was blocked, so this then
        // returns at once.
        sigwait(&stopSignals, &signal);
        pelumo::logLine(pelumo::LogLevel::Info, pelumo::LogCategory::Service,
            std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
        service.stop();
    } catch (const std::exception& error) {
        pelumo::logLine(pelumo::LogLevel::Error, pelumo::LogCategory::Service,
            std::string("fatal: ") + error.what());
        return 1;
    }
    return 0;
}
