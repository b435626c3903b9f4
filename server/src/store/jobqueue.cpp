/*
 * Keeps transcode work as rows of the jobs table and hands it out by lease. claim() marks a free
 * row with this instance's owner name and a lease end, then notes it in m_held; renew() moves the
 * lease end of what m_held lists; finish() takes the entry out and deletes, frees or leaves the
 * row. The static methods write on the caller's connection, so they join a transaction open there.
 * m_mutex guards m_held alone and is not held during a database call.
 */
#include "store/jobqueue.h"

#include "store/dialect.h"

#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace pelumo {
namespace {

// Two draws fill the upper and lower 32 bits; they print as 16 hex digits with leading zeros, and
// the 17th byte is the NUL.
std::string randomOwner()
{
    std::random_device random;
    const std::uint64_t value = (static_cast<std::uint64_t>(random()) << 32) | random();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

// These words are stored in jobs.kind, and addWaiting() spells them out in its SQL: change them
// together, or queued rows are no longer found.
const char* nameOf(JobKind kind)
{
    return kind == JobKind::Playable ? "playable" : "webm";
}

JobQueue::JobQueue(Database& database, std::chrono::milliseconds lease)
    : m_database(database)
    , m_lease(lease)
    , m_owner(randomOwner())
    // Instances claiming at once each pass over the rows the others hold.
    , m_skipLocked(dialectOf(database.engine()).skipLocked())
    , m_now(dialectOf(database.engine()).nowMillis)
{
    // The SQLite file serves one instance, so leases found at start are its own from before
    // a crash: free at once.
    if (!dialectOf(database.engine()).shared)
        m_database.acquire()->exec("UPDATE jobs SET lease_until = 0, owner = ''");
}

void JobQueue::add(Connection& db, JobKind kind, const std::string& vid)
{
    // A lease_until of 0 lies before any current time, so claim() sees the row as free. queued is
    // in seconds, unlike the lease times.
    db.prepare("INSERT INTO jobs (vid, kind, attempts, lease_until, owner, queued)"
               " VALUES (?, ?, 0, 0, '', ?) ON CONFLICT DO NOTHING")
        .bind(vid, nameOf(kind), static_cast<std::int64_t>(std::time(nullptr)))
        .run();
}

void JobQueue::add(JobKind kind, const std::string& vid)
{
    m_database.retrying([&](Connection& db) { add(db, kind, vid); });
}

void JobQueue::remove(Connection& db, JobKind kind, const std::string& vid)
{
    db.prepare("DELETE FROM jobs WHERE vid = ? AND kind = ?").bind(vid, nameOf(kind)).run();
}

void JobQueue::removeAll(Connection& db, const std::string& vid)
{
    db.prepare("DELETE FROM jobs WHERE vid = ?").bind(vid).run();
}

void JobQueue::addWaiting(Connection& db)
{
    db.exec("INSERT INTO jobs (vid, kind, attempts, lease_until, owner, queued)"
            " SELECT vid, 'playable', 0, 0, '', created FROM clips WHERE state = 'pending'"
            " ON CONFLICT DO NOTHING");
    db.exec("INSERT INTO jobs (vid, kind, attempts, lease_until, owner, queued)"
            " SELECT vid, 'webm', 0, 0, '', created FROM clips"
            " WHERE state = 'ready' AND webm = 'waiting' ON CONFLICT DO NOTHING");
}

std::optional<ClaimedJob> JobQueue::claim(JobKind kind)
{
    auto job = m_database.retrying([&](Connection& db) -> std::optional<ClaimedJob> {
        // A read first: an idle instance polls without taking the write lock.
        if (!db.prepare("SELECT 1 FROM jobs WHERE kind = ? AND lease_until < " + m_now + " LIMIT 1")
                 .bind(nameOf(kind))
                 .step())
            return std::nullopt;
        // Another instance may have claimed the row since the read above, so the row is chosen
        // anew here and there may be none.
        Transaction transaction(db);
        auto row = db.prepare("SELECT vid, attempts FROM jobs WHERE kind = ? AND lease_until < "
            + m_now + " ORDER BY queued, vid LIMIT 1" + m_skipLocked);
        if (!row.bind(nameOf(kind)).step())
            return std::nullopt;
        ClaimedJob job { row.text(0), static_cast<int>(row.integer(1)) + 1 };
        // With a lease of 60000 ms claimed at 1000000, lease_until is 1060000, and others can
        // claim from 1060001 on.
        db.prepare("UPDATE jobs SET attempts = ?, lease_until = " + m_now
              + " + ?, owner = ? WHERE vid = ? AND kind = ?")
            .bind(job.attempt, m_lease.count(), m_owner, job.vid, nameOf(kind))
            .run();
        transaction.commit();
        return job;
    });
    if (job) {
        const std::lock_guard lock(m_mutex);
        m_held.emplace(kind, job->vid);
    }
    return job;
}

void JobQueue::renew()
{
    // Copied so that no statement runs under the mutex. A job finished meanwhile may still be in
    // the copy; if its row was deleted or freed, the update matches nothing.
    std::vector<Held> held;
    {
        const std::lock_guard lock(m_mutex);
        held.assign(m_held.begin(), m_held.end());
    }
    auto db = m_database.acquire();
    for (const auto& [kind, vid] : held) {
        db->prepare("UPDATE jobs SET lease_until = " + m_now
              + " + ? WHERE vid = ? AND kind = ? AND owner = ?")
            .bind(m_lease.count(), vid, nameOf(kind), m_owner)
            .run();
    }
}

void JobQueue::finish(JobKind kind, const std::string& vid, JobOutcome outcome)
{
    {
        // No longer renewed, whatever happens below: a row left behind frees itself.
        const std::lock_guard lock(m_mutex);
        m_held.erase({ kind, vid });
    }
    if (outcome == JobOutcome::Failed)
        return;
    auto db = m_database.acquire();
    if (outcome == JobOutcome::Done) {
        db->prepare("DELETE FROM jobs WHERE vid = ? AND kind = ? AND owner = ?")
            .bind(vid, nameOf(kind), m_owner)
            .run();
    } else {
        // Takes back the count claim() added: a job cancelled in attempt 2 is stored as 1 and
        // claimed as 2 again.
        db->prepare("UPDATE jobs SET attempts = attempts - 1, lease_until = 0, owner = ''"
                    " WHERE vid = ? AND kind = ? AND owner = ?")
            .bind(vid, nameOf(kind), m_owner)
            .run();
    }
}

} // namespace pelumo
