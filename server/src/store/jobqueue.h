#pragma once

#include "store/database.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace pelumo {

enum class JobKind { Playable, Webm };

// How a claimed job ended. Done: nothing is left to do, whatever became of the clip.
// Cancelled: this instance is stopping; another may take the job at once, and the attempt
// does not count. Failed: something unexpected broke it off; the lease runs out and the job
// is claimed again as a new attempt.
enum class JobOutcome { Done, Cancelled, Failed };

// A job this instance holds until its lease runs out.
struct ClaimedJob
{
    std::string vid;
    int attempt = 0; // 1 for the first
};

// The transcode jobs, a row per clip and kind in the database, so any instance may run any
// of them, and the one place that writes those rows: the clip store adds and removes them
// in its own transactions. Claiming one takes a lease; the lease is renewed while the work
// runs, and one that runs out (its instance died, or the work broke off) lets any instance
// claim the job again, counting a new attempt. Lease times are the database's clock, so
// instances whose clocks differ still agree when a lease is over.
class JobQueue
{
public:
    static constexpr int maxAttempts = 3;

    JobQueue(Database& database, std::chrono::milliseconds lease);

    // Idempotent: a job already waiting or running stays as it is.
    static void add(Connection& db, JobKind kind, const std::string& vid);
    static void remove(Connection& db, JobKind kind, const std::string& vid);
    static void removeAll(Connection& db, const std::string& vid);
    // The same on a connection of its own.
    void add(JobKind kind, const std::string& vid);
    // A job for every clip that waits for one.
    static void addWaiting(Connection& db);

    [[nodiscard]] std::chrono::milliseconds lease() const { return m_lease; }
    // The oldest job of that kind whose lease is free, or nothing.
    [[nodiscard]] std::optional<ClaimedJob> claim(JobKind kind);
    // Extends the lease of every job this instance is running.
    void renew();
    // Hands the job back as it ended; a job another instance took over stays.
    void finish(JobKind kind, const std::string& vid, JobOutcome outcome);

private:
    using Held = std::pair<JobKind, std::string>;

    Database& m_database;
    std::chrono::milliseconds m_lease;
    std::string m_owner;
    std::string m_skipLocked;
    // Milliseconds since the epoch, by the database's clock.
    std::string m_now;
    std::mutex m_mutex;
    std::set<Held> m_held;
};

[[nodiscard]] const char* nameOf(JobKind kind);

} // namespace pelumo
