#pragma once

#include "database.h"

#include <chrono>
#include <optional>
#include <string>

namespace pelumo {

enum class JobKind { Playable, Webm };

// A job this instance holds until its lease runs out.
struct ClaimedJob
{
    std::string vid;
    int attempt = 0; // 1 for the first
};

// The transcode jobs, a row per clip and kind in the database, so any instance may run any
// of them. Claiming one takes a lease; the lease is renewed while the work runs, and one that
// runs out (its instance died) lets another instance claim the job again, counting a new
// attempt. The row goes when the clip's record is updated with the outcome.
class JobQueue
{
public:
    static constexpr int maxAttempts = 3;

    JobQueue(Database& database, std::chrono::milliseconds lease);

    [[nodiscard]] std::chrono::milliseconds lease() const { return m_lease; }
    // Idempotent: a job already waiting or running stays as it is.
    void add(JobKind kind, const std::string& vid);
    // The oldest job of that kind whose lease is free, or nothing.
    [[nodiscard]] std::optional<ClaimedJob> claim(JobKind kind);
    // Extends the lease of every job this instance holds.
    void renew();
    // Not finished because this instance is stopping: free for another at once, and not
    // counted as an attempt.
    void release(JobKind kind, const std::string& vid);
    // Done with, whatever became of the clip; a job another instance took over stays.
    void drop(JobKind kind, const std::string& vid);

private:
    [[nodiscard]] std::int64_t now() const;

    Database& m_database;
    std::chrono::milliseconds m_lease;
    std::string m_owner;
    std::string m_skipLocked;
};

[[nodiscard]] const char* nameOf(JobKind kind);

} // namespace pelumo
