/*
 * Fills in a port's limits from a few arguments and prepares signal handling for a thread that
 * waits in sigwait().
 */
#include "front/httpsettings.h"

#include <pthread.h>

namespace pelumo {

void configureServer(HttpServer& server, int workers, std::uint64_t maxBody,
    std::chrono::milliseconds requestTimeout)
{
    server.setWorkers(static_cast<std::size_t>(workers));
    // Starts from the defaults, because setLimits() replaces the whole set.
    RequestLimits limits;
    limits.body = maxBody;
    limits.requestTimeout = requestTimeout;
    server.setLimits(limits);
}

sigset_t blockStopSignals()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Unlike the mask, this applies to the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    return stopSignals;
}

} // namespace pelumo
