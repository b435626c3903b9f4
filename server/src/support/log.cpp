#include "support/log.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace pelumo {
namespace {

// Lines gather in one buffer while the writer thread writes the previous batch, and for a
// moment after it, so under load many lines go out in one write and the threads that log do
// not wake the writer for each; when all is quiet each goes out at once.
class LogWriter
{
public:
    LogWriter()
    {
        std::thread([this] { run(); }).detach();
    }
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Returns once every line added so far has been written.
    void flush()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_pending.empty() && !m_writing; });
    }

    void add(const std::string& line)
    {
        std::unique_lock lock(m_mutex);
        // Should stderr block, callers wait here rather than the buffer growing without end.
        m_changed.wait(lock, [this] { return m_pending.size() < maxPending; });
        // The writer waits only while nothing is pending.
        const bool wake = m_pending.empty();
        m_pending += line;
        lock.unlock();
        if (wake)
            m_changed.notify_all();
    }

private:
    static constexpr std::size_t maxPending = 1 << 20;
    static constexpr auto gatherTime = std::chrono::milliseconds(1);

    void run()
    {
        std::string batch;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_pending.empty(); });
            batch.swap(m_pending);
            m_writing = true;
            lock.unlock();
            m_changed.notify_all();
            write(batch);
            batch.clear();
            lock.lock();
            m_writing = false;
            m_changed.notify_all();
            lock.unlock();
            std::this_thread::sleep_for(gatherTime);
            lock.lock();
        }
    }

    static void write(const std::string& text)
    {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_pending;
    bool m_writing = false;
};

LogWriter& writer()
{
    // Never destroyed: a thread of an object that outlives main()'s locals (a static one, or
    // one still winding down) may log while the program exits. What was logged before the
    // exit is written out then.
    static LogWriter* const instance = [] {
        auto* created = new LogWriter;
        std::atexit([] { writer().flush(); });
        return created;
    }();
    return *instance;
}

std::atomic<LogLevel> leastLevel = LogLevel::Info;

// Each enum's names in the order of its values, so a value indexes its own name.
constexpr std::array<const char*, 3> levelNames { "info", "warning", "error" };
static_assert(levelNames.size() == static_cast<std::size_t>(LogLevel::Error) + 1);
constexpr std::array<const char*, 5> categoryNames { "front", "api", "store", "media", "service" };
static_assert(categoryNames.size() == static_cast<std::size_t>(LogCategory::Service) + 1);

// A value past its table (only a cast makes one) has no name.
template <typename Enum, std::size_t N>
const char* nameIn(const std::array<const char*, N>& names, Enum value)
{
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : "";
}

} // namespace

void setLogLevel(LogLevel least)
{
    leastLevel = least;
}

std::optional<LogLevel> parseLogLevel(std::string_view name)
{
    for (std::size_t i = 0; i < levelNames.size(); ++i) {
        if (name == levelNames[i])
            return static_cast<LogLevel>(i);
    }
    return std::nullopt;
}

void logLine(LogLevel level, LogCategory category, std::string_view text)
{
    if (level < leastLevel)
        return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis
        = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()
        % 1000;
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    writer().add(std::string(stamp) + "." + std::to_string(1000 + millis).substr(1) + "Z "
        + nameIn(levelNames, level) + " " + nameIn(categoryNames, category) + ": "
        + std::string(text) + "\n");
}

} // namespace pelumo
