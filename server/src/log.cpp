/*
 * Builds a line from the UTC time, with milliseconds, and the text, then writes and flushes it to
 * stderr in the calling thread. The lock is taken once the line is complete, so formatting runs in
 * parallel.
 */
#include "log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace pelumo {

void logLine(std::string_view text)
{
    static std::mutex mutex;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis
        = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()
        % 1000;
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    // Adding 1000 and cutting the first digit pads to three places: 7 becomes "1007", then "007".
    std::string line = std::string(stamp) + "." + std::to_string(1000 + millis).substr(1) + "Z "
        + std::string(text) + "\n";
    const std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace pelumo
