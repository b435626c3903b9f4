#include "store/loginthrottle.h"

#include "store/database.h"
#include "store/dialect.h"
#include "support/log.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace pelumo {
namespace {

// Records idle this long say nothing any more and go, a few at a time.
constexpr std::chrono::hours forgottenAfter { 24 };

std::int64_t millis(LoginThrottle::Clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::chrono::milliseconds waitAfter(int failures)
{
    const int doublings = std::min(failures - LoginThrottle::freeFailures, 16);
    return std::min<std::chrono::milliseconds>(
        std::chrono::seconds(1LL << doublings), LoginThrottle::longestWait);
}

} // namespace

LoginThrottle::Attempt::Attempt(LoginThrottle& throttle, std::string address, std::string client)
    : m_throttle(&throttle)
    , m_address(std::move(address))
    , m_client(std::move(client))
{ }

LoginThrottle::Attempt::Attempt(Attempt&& other) noexcept
    : m_throttle(std::exchange(other.m_throttle, nullptr))
    , m_address(std::move(other.m_address))
    , m_client(std::move(other.m_client))
{ }

LoginThrottle::Attempt::~Attempt()
{
    if (m_throttle)
        m_throttle->settle(*this, Outcome::NotTried, Clock::now());
}

void LoginThrottle::Attempt::succeeded()
{
    if (auto* throttle = std::exchange(m_throttle, nullptr))
        throttle->settle(*this, Outcome::Succeeded, Clock::now());
}

void LoginThrottle::Attempt::failed(Clock::time_point now)
{
    if (auto* throttle = std::exchange(m_throttle, nullptr))
        throttle->settle(*this, Outcome::Failed, now);
}

LoginThrottle::LoginThrottle(Database& database)
    : m_database(database)
    // So two tries never read the same count.
    , m_forUpdate(dialectOf(database.engine()).forUpdate())
{ }

std::optional<LoginThrottle::Attempt> LoginThrottle::reserve(
    const std::string& address, const std::string& client, Clock::time_point now)
{
    std::string key = lowerCase(address);
    const std::int64_t at = millis(now);
    const bool granted = m_database.retrying([&](Connection& db) {
        Transaction transaction(db);
        db.prepare(
              "INSERT INTO login_throttle"
              " (address, client, failures, under_way, under_way_until, blocked_until, touched)"
              " VALUES (?, ?, 0, 0, 0, 0, ?) ON CONFLICT DO NOTHING")
            .bind(key, client, at)
            .run();
        auto row = db.prepare("SELECT failures, under_way, under_way_until, blocked_until"
                              " FROM login_throttle WHERE address = ? AND client = ?"
            + m_forUpdate);
        row.bind(key, client).step();
        const auto failures = row.integer(0);
        // Places of tries that never settled (their instance died) are free again once the
        // first of the tries counted could no longer be running. That time is not moved on
        // by later tries, or a steady stream of them would keep a dead place taken for good.
        const auto underWay = row.integer(2) > at ? row.integer(1) : 0;
        const auto underWayUntil
            = underWay == 0 ? at + std::chrono::milliseconds(longestCheck).count() : row.integer(2);
        if (row.integer(3) > at)
            return false;
        // Until the free failures are used up that many tries may run at once; after a wait, one.
        const auto open = failures < freeFailures ? freeFailures - failures : 1;
        if (underWay >= open)
            return false;
        db.prepare("UPDATE login_throttle SET under_way = ?, under_way_until = ?, touched = ?"
                   " WHERE address = ? AND client = ?")
            .bind(underWay + 1, underWayUntil, at, key, client)
            .run();
        transaction.commit();
        return true;
    });
    if (!granted)
        return std::nullopt;
    return Attempt(*this, std::move(key), client);
}

void LoginThrottle::settle(const Attempt& attempt, Outcome outcome, Clock::time_point now) noexcept
{
    const std::int64_t at = millis(now);
    try {
        m_database.retrying([&](Connection& db) {
            Transaction transaction(db);
            auto row = db.prepare("SELECT failures, under_way, blocked_until FROM login_throttle"
                                  " WHERE address = ? AND client = ?"
                + m_forUpdate);
            if (!row.bind(attempt.m_address, attempt.m_client).step())
                return;
            auto failures = row.integer(0);
            const auto underWay = std::max<std::int64_t>(row.integer(1) - 1, 0);
            auto blockedUntil = row.integer(2);
            if (outcome == Outcome::Succeeded) {
                failures = 0;
                blockedUntil = 0;
            } else if (outcome == Outcome::Failed && ++failures >= freeFailures) {
                blockedUntil = at + waitAfter(static_cast<int>(failures)).count();
            }
            if (failures == 0 && underWay == 0) {
                db.prepare("DELETE FROM login_throttle WHERE address = ? AND client = ?")
                    .bind(attempt.m_address, attempt.m_client)
                    .run();
            } else {
                db.prepare("UPDATE login_throttle SET failures = ?, under_way = ?, touched = ?,"
                           " blocked_until = ? WHERE address = ? AND client = ?")
                    .bind(failures, underWay, at, blockedUntil, attempt.m_address, attempt.m_client)
                    .run();
            }
            // A few long-idle records go with each failure, so a flood of addresses
            // cannot grow the table without end.
            if (outcome == Outcome::Failed) {
                db.prepare("DELETE FROM login_throttle WHERE (address, client) IN"
                           " (SELECT address, client FROM login_throttle WHERE touched < ?"
                           " LIMIT 8)")
                    .bind(at - std::chrono::milliseconds(forgottenAfter).count())
                    .run();
            }
            transaction.commit();
        });
    } catch (const DatabaseError& error) {
        // The place comes free on its own after longestCheck.
        logLine(LogLevel::Warning, LogCategory::Store,
            std::string("login throttle not settled: ") + error.what());
    }
}

} // namespace pelumo
