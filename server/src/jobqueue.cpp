/*
 * Keeps transcode jobs as database rows that several instances can share. A job is added once,
 * claimed under a lease that renew() pushes forward, and ends in drop() or goes back with
 * release(). Each instance marks its claims with a random owner, and the later calls match on it,
 * so an instance whose lease was taken over cannot touch the new holder's row.
 */
#include "jobqueue.h"

#include <cstdio>
#include <ctime>
#include <random>

namespace pelumo {
namespace {

// Two 32-bit draws fill 64 bits, printed as 16 zero-padded hex digits; the buffer's 17th byte is
// the terminator.
std::string randomOwner()
{
    std::random_device random;
    const std::uint64_t value = (static_cast<std::uint64_t>(random()) << 32) | random();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

// These strings are stored in the kind column, so changing one would strand rows already queued.
const char* nameOf(JobKind kind)
{
    return kind == JobKind::Playable ? "playable" : "webm";
}

JobQueue::JobQueue(Database& database, std::chrono::milliseconds lease)
    : m_database(database)
    , m_lease(lease)
    , m_owner(randomOwner())
    // Instances claiming at once each pass over the rows the others hold; SQLite has one
    // writer, so no two claims meet.
    , m_skipLocked(database.engine() == Engine::Postgres ? " FOR UPDATE SKIP LOCKED" : "")
{
    // The SQLite file serves one instance, so leases found at start are its own from before
    // a crash: free at once.
    if (database.engine() == Engine::Sqlite)
        m_database.acquire()->exec("UPDATE jobs SET lease_until = 0, owner = ''");
}

// Wall-clock time, because instances compare each other's leases; a steady clock's epoch is not
// shared.
std::int64_t JobQueue::now() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void JobQueue::add(JobKind kind, const std::string& vid)
{
    m_database.acquire()
        ->prepare("INSERT INTO jobs (vid, kind, attempts, lease_until, owner, queued)"
                  " VALUES (?, ?, 0, 0, '', ?) ON CONFLICT DO NOTHING")
        .bind(vid, nameOf(kind), static_cast<std::int64_t>(std::time(nullptr)))
        .run();
}

std::optional<ClaimedJob> JobQueue::claim(JobKind kind)
{
    const std::int64_t at = now();
    return m_database.retrying([&](Connection& db) -> std::optional<ClaimedJob> {
        // A read first: an idle instance polls without taking the write lock.
        if (!db.prepare("SELECT 1 FROM jobs WHERE kind = ? AND lease_until < ? LIMIT 1")
                 .bind(nameOf(kind), at)
                 .step())
            return std::nullopt;
        // Another instance may have claimed the job since the read above, so the row is selected
        // afresh inside the transaction.
        Transaction transaction(db);
        auto row = db.prepare("SELECT vid, attempts FROM jobs WHERE kind = ? AND lease_until < ?"
                              " ORDER BY queued, vid LIMIT 1"
            + m_skipLocked);
        if (!row.bind(nameOf(kind), at).step())
            return std::nullopt;
        // A new row holds 0 attempts, so its first claim is attempt 1; if that lease runs out, the
        // next claim is attempt 2.
        ClaimedJob job { row.text(0), static_cast<int>(row.integer(1)) + 1 };
        db.prepare("UPDATE jobs SET attempts = ?, lease_until = ?, owner = ?"
                   " WHERE vid = ? AND kind = ?")
            .bind(job.attempt, at + m_lease.count(), m_owner, job.vid, nameOf(kind))
            .run();
        transaction.commit();
        return job;
    });
}

// Matches on owner alone, so a lease that has run out but was not taken over is extended too.
void JobQueue::renew()
{
    m_database.acquire()
        ->prepare("UPDATE jobs SET lease_until = ? WHERE owner = ?")
        .bind(now() + m_lease.count(), m_owner)
        .run();
}

// Takes back the attempt claim() counted: 1 returns to 0, and the next claim is attempt 1 again.
// The queued time stays, so the job keeps its place in the order.
void JobQueue::release(JobKind kind, const std::string& vid)
{
    m_database.acquire()
        ->prepare("UPDATE jobs SET attempts = attempts - 1, lease_until = 0, owner = ''"
                  " WHERE vid = ? AND kind = ? AND owner = ?")
        .bind(vid, nameOf(kind), m_owner)
        .run();
}

void JobQueue::drop(JobKind kind, const std::string& vid)
{
    m_database.acquire()
        ->prepare("DELETE FROM jobs WHERE vid = ? AND kind = ? AND owner = ?")
        .bind(vid, nameOf(kind), m_owner)
        .run();
}

} // namespace pelumo
