#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace pelumo {

// Slows down guessing: after a few failed log-ins for one address, further attempts are
// refused unseen until a waiting time has passed, and that time doubles with each failure.
class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int freeFailures = 5;
    static constexpr std::chrono::seconds longestWait { 300 };

    [[nodiscard]] bool mayTry(const std::string& address, Clock::time_point now);
    void failed(const std::string& address, Clock::time_point now);
    void succeeded(const std::string& address);

private:
    struct Record
    {
        int failures = 0;
        Clock::time_point blockedUntil;
    };

    void prune(Clock::time_point now);

    std::mutex m_mutex;
    std::unordered_map<std::string, Record> m_records;
};

} // namespace pelumo
