#include "loginthrottle.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace pelumo {
namespace {

constexpr std::size_t maxRecords = 100000;

std::string keyOf(const std::string& address, const std::string& client)
{
    std::string key = address;
    std::transform(key.begin(), key.end(), key.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Neither an address nor a client address holds a NUL, so the pair cannot be forged.
    key += '\0';
    key += client;
    return key;
}

std::chrono::seconds waitAfter(int failures)
{
    const int doublings = std::min(failures - LoginThrottle::freeFailures, 16);
    return std::min<std::chrono::seconds>(
        std::chrono::seconds(1LL << doublings), LoginThrottle::longestWait);
}

} // namespace

LoginThrottle::Attempt::Attempt(LoginThrottle& throttle, std::string key)
    : m_throttle(&throttle)
    , m_key(std::move(key))
{ }

LoginThrottle::Attempt::Attempt(Attempt&& other) noexcept
    : m_throttle(std::exchange(other.m_throttle, nullptr))
    , m_key(std::move(other.m_key))
{ }

LoginThrottle::Attempt::~Attempt()
{
    if (m_throttle)
        m_throttle->settle(m_key, Outcome::NotTried, Clock::now());
}

void LoginThrottle::Attempt::succeeded()
{
    if (auto* throttle = std::exchange(m_throttle, nullptr))
        throttle->settle(m_key, Outcome::Succeeded, Clock::now());
}

void LoginThrottle::Attempt::failed(Clock::time_point now)
{
    if (auto* throttle = std::exchange(m_throttle, nullptr))
        throttle->settle(m_key, Outcome::Failed, now);
}

std::optional<LoginThrottle::Attempt> LoginThrottle::reserve(
    const std::string& address, const std::string& client, Clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    if (m_records.size() >= maxRecords)
        prune(now);
    std::string key = keyOf(address, client);
    Record& record = m_records[key];
    if (record.blockedUntil > now)
        return std::nullopt;
    // Until the free failures are used up that many tries may run at once; after a wait, one.
    const int open = record.failures < freeFailures ? freeFailures - record.failures : 1;
    if (record.underWay >= open)
        return std::nullopt;
    ++record.underWay;
    return Attempt(*this, std::move(key));
}

void LoginThrottle::settle(const std::string& key, Outcome outcome, Clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_records.find(key);
    if (found == m_records.end())
        return;
    Record& record = found->second;
    --record.underWay;
    if (outcome == Outcome::Succeeded) {
        record.failures = 0;
        record.blockedUntil = {};
    } else if (outcome == Outcome::Failed && ++record.failures >= freeFailures) {
        record.blockedUntil = now + waitAfter(record.failures);
    }
    if (record.failures == 0 && record.underWay == 0)
        m_records.erase(found);
}

void LoginThrottle::prune(Clock::time_point now)
{
    // Records whose wait is long over say little; drop them first, and every idle one if a
    // flood of addresses leaves nothing else to drop. Tries under way keep theirs.
    std::erase_if(m_records, [now](const auto& entry) {
        return entry.second.underWay == 0 && entry.second.blockedUntil + longestWait < now;
    });
    if (m_records.size() >= maxRecords)
        std::erase_if(m_records, [](const auto& entry) { return entry.second.underWay == 0; });
}

} // namespace pelumo
