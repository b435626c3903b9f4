#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace pelumo {

class Database;

// Slows down guessing: after a few failed log-ins for one address from one client, further
// attempts from that client are refused unseen until a waiting time has passed, and that time
// doubles with each failure up to a bound. Other clients are not held back, so a stranger's
// guesses cannot keep the owner out. The records live in the database, so every instance
// holds the same line and a restart forgets nothing.
class LoginThrottle
{
public:
    // Wall-clock time, which every instance shares.
    using Clock = std::chrono::system_clock;

    static constexpr int freeFailures = 5;
    static constexpr std::chrono::seconds longestWait { 300 };
    // A place taken by an instance that died before settling it is free again after this.
    static constexpr std::chrono::seconds longestCheck { 30 };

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
        Attempt(LoginThrottle& throttle, std::string address, std::string client);

        LoginThrottle* m_throttle;
        std::string m_address;
        std::string m_client;
    };

    explicit LoginThrottle(Database& database);

    // A place for a try at address from client, or nothing while that pair must wait.
    [[nodiscard]] std::optional<Attempt> reserve(
        const std::string& address, const std::string& client, Clock::time_point now);

private:
    enum class Outcome { Succeeded, Failed, NotTried };

    void settle(const Attempt& attempt, Outcome outcome, Clock::time_point now) noexcept;

    Database& m_database;
    std::string m_forUpdate;
};

} // namespace pelumo
