/*
 * Keeps clip records through their life: inserted as pending, turned ready or failed, given a WebM
 * result, viewed, and removed by their owner. Changes that touch several tables run in one
 * Transaction, so a clip's row, its jobs, its notices and the shared listing version move together
 * or not at all. The listing version has two homes: changedListing() raises a row inside the
 * transaction on a shared engine, while m_listingVersion is raised after the commit and serves the
 * engine that is not shared.
 */
#include "store/clipstore.h"

#include "store/dialect.h"
#include "store/jobqueue.h"
#include "support/validation.h"

#include <ctime>

namespace pelumo {
namespace {

// readClip() reads these by position, so a column added in the middle shifts the indexes there.
constexpr const char* clipColumns
    = "recid, vid, uid, sender, created, state, plan, width, height, duration_ms, orient,"
      " thumbsize, views, send_notice, public, webm";

Clip readClip(const Statement& row)
{
    Clip clip;
    clip.recid = static_cast<std::int32_t>(row.integer(0));
    clip.vid = row.text(1);
    clip.uid = static_cast<std::int32_t>(row.integer(2));
    clip.sender = row.text(3);
    clip.created = row.integer(4);
    clip.state = row.text(5);
    clip.plan = row.text(6);
    clip.width = static_cast<int>(row.integer(7));
    clip.height = static_cast<int>(row.integer(8));
    clip.durationMs = row.integer(9);
    clip.orient = row.text(10);
    clip.thumbsize = row.text(11);
    clip.views = row.integer(12);
    clip.sendNotice = row.integer(13) != 0;
    clip.isPublic = row.integer(14) != 0;
    clip.webm = row.text(15);
    return clip;
}

// The fragment joins the SQL as it stands, so callers pass fixed text and leave values to
// placeholders.
std::string select(const char* rest)
{
    return std::string("SELECT ") + clipColumns + " FROM clips " + rest;
}

std::vector<Clip> readClips(Statement& rows)
{
    std::vector<Clip> clips;
    while (rows.step())
        clips.push_back(readClip(rows));
    return clips;
}

std::vector<std::string> readVideos(Statement& rows)
{
    std::vector<std::string> vids;
    while (rows.step())
        vids.push_back(rows.text(0));
    return vids;
}

} // namespace

ClipStore::ClipStore(Database& database)
    : m_database(database)
    , m_shared(dialectOf(database.engine()).shared)
{ }

// Must run inside the caller's transaction, so the version and the change it announces commit
// together. An owner without a row reads as version 0; the first change inserts 1, the next makes
// it 2.
void ClipStore::changedListing(Connection& db, std::int32_t uid)
{
    if (m_shared) {
        db.prepare("INSERT INTO listings (uid, version) VALUES (?, 1)"
                   " ON CONFLICT (uid) DO UPDATE SET version = listings.version + 1")
            .bind(uid)
            .run();
    }
}

std::uint64_t ClipStore::listingVersion(std::int32_t uid)
{
    // This counter covers all owners, so a change to one owner's clips also moves the version seen
    // for the others.
    if (!m_shared)
        return m_listingVersion;
    return m_database.retrying([&](Connection& db) -> std::uint64_t {
        auto row = db.prepare("SELECT version FROM listings WHERE uid = ?");
        return row.bind(uid).step() ? static_cast<std::uint64_t>(row.integer(0)) : 0;
    });
}

std::optional<std::uint64_t> ClipStore::localListingVersion() const
{
    if (m_shared)
        return std::nullopt;
    return m_listingVersion.load();
}

std::int32_t ClipStore::insert(const NewClip& clip)
{
    const std::int32_t recid = m_database.retrying([&](Connection& db) {
        Transaction transaction(db);
        std::int32_t recid = randomId();
        // Only recid is checked beforehand. A taken vid fails at the INSERT, and its
        // ConstraintError passes through retrying(), which catches RetryableError alone.
        while (db.prepare("SELECT 1 FROM clips WHERE recid = ?").bind(recid).step())
            recid = randomId();
        db.prepare(
              "INSERT INTO clips (recid, vid, uid, sender, created, state, plan, width, height,"
              " duration_ms, orient, thumbsize, send_notice)"
              " VALUES (?, ?, ?, ?, ?, 'pending', ?, ?, ?, ?, ?, ?, ?)")
            .bind(recid, clip.vid, clip.uid, clip.sender,
                static_cast<std::int64_t>(std::time(nullptr)), clip.plan, clip.width, clip.height,
                clip.durationMs, clip.orient, clip.thumbsize, clip.sendNotice ? 1 : 0)
            .run();
        JobQueue::add(db, JobKind::Playable, clip.vid);
        changedListing(db, clip.uid);
        transaction.commit();
        return recid;
    });
    // Raised only after the commit: any earlier, a reader could pair the new version with the old
    // list and take it for current. Outside the retried work, a rerun does not count twice either.
    ++m_listingVersion;
    return recid;
}

bool ClipStore::hasVideo(const std::string& vid)
{
    return m_database.retrying([&](Connection& db) {
        return db.prepare("SELECT 1 FROM clips WHERE vid = ?").bind(vid).step();
    });
}

std::optional<Clip> ClipStore::byVideo(const std::string& vid)
{
    return first("WHERE vid = ?", vid);
}

std::optional<Clip> ClipStore::byRecord(std::int32_t recid)
{
    return first("WHERE recid = ?", recid);
}

template <typename Key> std::optional<Clip> ClipStore::first(const char* where, const Key& key)
{
    return m_database.retrying([&](Connection& db) -> std::optional<Clip> {
        auto row = db.prepare(select(where));
        if (!row.bind(key).step())
            return std::nullopt;
        return readClip(row);
    });
}

// The string views handed to the callback end with the next step(), so it must copy what it keeps.
// The connection stays borrowed for the whole walk, so a slow callback keeps it from other
// callers.
std::size_t ClipStore::listing(std::int32_t uid, const std::function<void(const ListedClip&)>& each)
{
    // Retried only before the first row: neither engine fails after it.
    return m_database.retrying([&](Connection& db) {
        auto rows = db.prepare("SELECT recid, vid, created, views, thumbsize, orient FROM clips"
                               " WHERE uid = ? ORDER BY id DESC");
        rows.bind(uid);
        std::size_t count = 0;
        for (; rows.step(); ++count) {
            each({ static_cast<std::int32_t>(rows.integer(0)), rows.textView(1), rows.integer(2),
                rows.integer(3), rows.textView(4), rows.textView(5) });
        }
        return count;
    });
}

std::vector<Clip> ClipStore::recentPublic(int limit)
{
    return m_database.retrying([&](Connection& db) {
        auto rows
            = db.prepare(select("WHERE public = 1 AND state = 'ready' ORDER BY id DESC LIMIT ?"));
        rows.bind(limit);
        return readClips(rows);
    });
}

std::vector<std::string> ClipStore::pendingVideos()
{
    return videos("SELECT vid FROM clips WHERE state = 'pending' ORDER BY id");
}

std::vector<std::string> ClipStore::waitingForWebm()
{
    return videos("SELECT vid FROM clips WHERE state = 'ready' AND webm = 'waiting' ORDER BY id");
}

std::vector<std::string> ClipStore::allVideos()
{
    return videos("SELECT vid FROM clips");
}

std::vector<std::string> ClipStore::videos(const char* sql)
{
    return m_database.retrying([&](Connection& db) {
        auto rows = db.prepare(sql);
        return readVideos(rows);
    });
}

// The UPDATE itself tests for 'pending', so of two callers only one changes a row and gets true.
// With no row changed, leaving without commit() rolls back.
bool ClipStore::markReady(const std::string& vid)
{
    return m_database.retrying([&](Connection& db) {
        Transaction transaction(db);
        db.prepare("UPDATE clips SET state = 'ready' WHERE vid = ? AND state = 'pending'")
            .bind(vid)
            .run();
        if (db.changes() != 1)
            return false;
        // The finished job gives way to the WebM one in the same transaction, so no commit leaves
        // the clip between the two.
        JobQueue::remove(db, JobKind::Playable, vid);
        JobQueue::add(db, JobKind::Webm, vid);
        transaction.commit();
        return true;
    });
}

void ClipStore::markFailed(const std::string& vid)
{
    m_database.retrying([&](Connection& db) {
        Transaction transaction(db);
        // A clip another instance made ready meanwhile stays ready.
        db.prepare("UPDATE clips SET state = 'failed' WHERE vid = ? AND state = 'pending'")
            .bind(vid)
            .run();
        JobQueue::removeAll(db, vid);
        transaction.commit();
    });
}

bool ClipStore::markWebm(const std::string& vid, bool made)
{
    return m_database.retrying([&](Connection& db) {
        Transaction transaction(db);
        db.prepare("UPDATE clips SET webm = ? WHERE vid = ?")
            .bind(made ? "made" : "failed", vid)
            .run();
        // Read before the job is removed, since changes() speaks of the last statement alone. The
        // commit follows even when the clip is gone, so a leftover job is still cleared.
        const bool found = db.changes() == 1;
        JobQueue::remove(db, JobKind::Webm, vid);
        transaction.commit();
        return found;
    });
}

bool ClipStore::removeOwned(std::int32_t uid, std::int32_t recid, const std::string& vid)
{
    const bool removed = m_database.retrying([&](Connection& db) {
        Transaction transaction(db);
        db.prepare("DELETE FROM clips WHERE uid = ? AND recid = ? AND vid = ?")
            .bind(uid, recid, vid)
            .run();
        // All three values must match one row, or nothing below runs. With the owner checked here,
        // the later deletes can go by recid and vid alone.
        if (db.changes() != 1)
            return false;
        db.prepare("DELETE FROM notices WHERE recid = ?").bind(recid).run();
        JobQueue::removeAll(db, vid);
        db.prepare("DELETE FROM viewers WHERE vid = ?").bind(vid).run();
        changedListing(db, uid);
        transaction.commit();
        return true;
    });
    if (removed)
        ++m_listingVersion;
    return removed;
}

bool ClipStore::setSendNotice(std::int32_t uid, const std::string& vid, bool on)
{
    return setOwnedFlag("UPDATE clips SET send_notice = ? WHERE uid = ? AND vid = ?", uid, vid, on);
}

bool ClipStore::setPublic(std::int32_t uid, const std::string& vid, bool on)
{
    return setOwnedFlag("UPDATE clips SET public = ? WHERE uid = ? AND vid = ?", uid, vid, on);
}

// Neither flag appears in listing(), so the listing version stays as it is. A matching row counts
// as changed even when the flag already had that value, so setting it twice gives true both times.
// There is no retrying() here: a RetryableError reaches the caller.
bool ClipStore::setOwnedFlag(const char* update, std::int32_t uid, const std::string& vid, bool on)
{
    auto db = m_database.acquire();
    db->prepare(update).bind(on ? 1 : 0, uid, vid).run();
    return db->changes() == 1;
}

std::optional<View> ClipStore::countView(
    const std::string& vid, const std::string& viewer, std::int64_t day)
{
    auto view = m_database.retrying([&](Connection& db) -> std::optional<View> {
        Transaction transaction(db);
        auto row = db.prepare(select("WHERE vid = ? AND state = 'ready'"));
        if (!row.bind(vid).step())
            return std::nullopt;
        View view { readClip(row), false, false };
        // Yesterday's rows still tell a viewer near midnight apart; older ones tell nothing.
        db.prepare("DELETE FROM viewers WHERE day < ?").bind(day - 1).run();
        db.prepare("INSERT INTO viewers (vid, viewer, day) VALUES (?, ?, ?) ON CONFLICT DO NOTHING")
            .bind(vid, viewer, day)
            .run();
        // A conflict changes no row and means the viewer was already counted. Committing here
        // keeps the clean-up above.
        if (db.changes() != 1) {
            transaction.commit();
            return view;
        }
        view.counted = true;
        db.prepare("UPDATE clips SET views = views + 1 WHERE vid = ?").bind(vid).run();
        // The clip was read before the UPDATE, so the returned copy is raised as well: 41 read
        // becomes 42.
        ++view.clip.views;
        if (view.clip.sendNotice) {
            db.prepare("INSERT INTO notices (recid, vid, uid, viewed) VALUES (?, ?, ?, ?)"
                       " ON CONFLICT DO NOTHING")
                .bind(view.clip.recid, view.clip.vid, view.clip.uid,
                    static_cast<std::int64_t>(std::time(nullptr)))
                .run();
            // A conflict leaves this false, so only the view whose insert added the notice reports
            // it.
            view.firstNotice = db.changes() == 1;
        }
        changedListing(db, view.clip.uid);
        transaction.commit();
        return view;
    });
    if (view && view->counted)
        ++m_listingVersion;
    return view;
}

} // namespace pelumo
