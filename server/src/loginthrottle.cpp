#include "loginthrottle.h"

#include <algorithm>
#include <cctype>

namespace pelumo {
namespace {

constexpr std::size_t maxRecords = 100000;

std::string keyOf(const std::string& address)
{
    std::string key = address;
    std::transform(key.begin(), key.end(), key.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

} // namespace

bool LoginThrottle::mayTry(const std::string& address, Clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_records.find(keyOf(address));
    return found == m_records.end() || found->second.blockedUntil <= now;
}

void LoginThrottle::failed(const std::string& address, Clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    if (m_records.size() >= maxRecords)
        prune(now);
    Record& record = m_records[keyOf(address)];
    ++record.failures;
    if (record.failures >= freeFailures) {
        const int doublings = std::min(record.failures - freeFailures, 16);
        record.blockedUntil = now
            + std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), longestWait);
    }
}

void LoginThrottle::succeeded(const std::string& address)
{
    const std::lock_guard lock(m_mutex);
    m_records.erase(keyOf(address));
}

void LoginThrottle::prune(Clock::time_point now)
{
    // Records whose wait is long over say little; drop them first, and everything if a flood
    // of addresses leaves nothing else to drop.
    std::erase_if(m_records,
        [now](const auto& entry) { return entry.second.blockedUntil + longestWait < now; });
    if (m_records.size() >= maxRecords)
        m_records.clear();
}

} // namespace pelumo
