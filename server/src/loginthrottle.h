#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace pelumo {

// Slows down guessing: after a few failed log-ins for one address from one client, further
// attempts from that client are refused unseen until a waiting time has passed, and that time
// doubles with each failure up to a bound. Other clients are not held back, so a stranger's
// guesses cannot keep the owner out.
class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int freeFailures = 5;
    static constexpr std::chrono::seconds longestWait { 300 };

    // A place for one password check, taken before the check so that tries under way count
    // against the limit. Settled by succeeded() or failed(); dropped unsettled (the check did
    // not run) it gives its place back.
    class Attempt
    {
    public:
        Attempt(Attempt&& other) noexcept;
        Attempt& operator=(Attempt&&) = delete;
        ~Attempt();

        void succeeded();
        // The wait counts from now: the check itself can outlast the first wait.
        void failed(Clock::time_point now);

    private:
        friend class LoginThrottle;
        Attempt(LoginThrottle& throttle, std::string key);

        LoginThrottle* m_throttle;
        std::string m_key;
    };

    // A place for a try at address from client, or nothing while that pair must wait.
    [[nodiscard]] std::optional<Attempt> reserve(
        const std::string& address, const std::string& client, Clock::time_point now);

private:
    enum class Outcome { Succeeded, Failed, NotTried };

    struct Record
    {
        int failures = 0;
        int underWay = 0;
        Clock::time_point blockedUntil;
    };

    void settle(const std::string& key, Outcome outcome, Clock::time_point now);
    void prune(Clock::time_point now);

    std::mutex m_mutex;
    std::unordered_map<std::string, Record> m_records;
};

} // namespace pelumo
