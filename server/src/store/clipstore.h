#pragma once

#include "store/database.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelumo {

// What an upload brings to its clip's record.
struct NewClip
{
    std::string vid;
    std::int32_t uid = 0;
    std::string sender;
    bool sendNotice = false;
    std::string plan; // "copy" or "encode"
    int width = 0; // as shown, after rotation
    int height = 0;
    std::int64_t durationMs = 0;
    std::string orient;
    std::string thumbsize;
};

// A clip's record. It exists only once its original file is in place; "pending" clips wait
// for their transcode, "failed" ones could not be made playable, "ready" ones are served.
// The WebM second source of a ready clip comes later: webm is "waiting", "made" or "failed".
struct Clip : NewClip
{
    std::int32_t recid = 0;
    std::int64_t created = 0;
    std::string state;
    std::string webm;
    std::int64_t views = 0;
    bool isPublic = false;
};

// A play reported by the viewer page.
struct View
{
    Clip clip;
    // False when this viewer was already counted for the clip that day.
    bool counted = false;
    bool firstNotice = false;
};

// What "/getvids/" shows of a clip; the texts are the database's own bytes, lent for one call.
struct ListedClip
{
    std::int32_t recid = 0;
    std::string_view vid;
    std::int64_t created = 0;
    std::int64_t views = 0;
    std::string_view thumbsize;
    std::string_view orient;
};

// The clips and notices tables.
class ClipStore
{
public:
    explicit ClipStore(Database& database);

    // The new record id. Throws ConstraintError when the video id is taken.
    std::int32_t insert(const NewClip& clip);
    [[nodiscard]] bool hasVideo(const std::string& vid);
    [[nodiscard]] std::optional<Clip> byVideo(const std::string& vid);
    [[nodiscard]] std::optional<Clip> byRecord(std::int32_t recid);
    // Calls `each` with what "/getvids/" shows of each of the owner's clips, newest first,
    // straight from the rows; the number of clips.
    std::size_t listing(std::int32_t uid, const std::function<void(const ListedClip&)>& each);
    // Grows after every committed change to what listing() shows of uid's clips (a clip
    // added or removed, a view counted), so an answer made at one version is current while it
    // holds. One counter in this process on SQLite, whose file no other process writes; in
    // the database, per owner, on an engine that several instances share.
    [[nodiscard]] std::uint64_t listingVersion(std::int32_t uid);
    // listingVersion() where it is kept in this process (SQLite), without asking the
    // database; nothing where the database keeps it.
    [[nodiscard]] std::optional<std::uint64_t> localListingVersion() const;
    [[nodiscard]] std::vector<Clip> recentPublic(int limit);
    [[nodiscard]] std::vector<std::string> pendingVideos();
    // Ready clips whose WebM was never made (the service stopped first).
    [[nodiscard]] std::vector<std::string> waitingForWebm();
    [[nodiscard]] std::vector<std::string> allVideos();

    // A pending clip becomes ready once; false otherwise (deleted while its transcode ran).
    bool markReady(const std::string& vid);
    // A pending clip becomes failed; its jobs go.
    void markFailed(const std::string& vid);
    // False when the record is gone.
    bool markWebm(const std::string& vid, bool made);

    // Each is false, and changes nothing, unless uid owns that clip.
    bool removeOwned(std::int32_t uid, std::int32_t recid, const std::string& vid);
    bool setSendNotice(std::int32_t uid, const std::string& vid, bool on);
    bool setPublic(std::int32_t uid, const std::string& vid, bool on);

    // Counts a view of a ready clip by one viewer, once per day (days since the epoch, UTC);
    // the first view of a clip whose sender asked for a notice records one. Nothing when
    // there is no such ready clip.
    [[nodiscard]] std::optional<View> countView(
        const std::string& vid, const std::string& viewer, std::int64_t day);

private:
    template <typename Key> std::optional<Clip> first(const char* where, const Key& key);
    [[nodiscard]] std::vector<std::string> videos(const char* sql);
    void changedListing(Connection& db, std::int32_t uid);
    // Runs `update`, which sets one flag (its first placeholder) of the clip uid owns.
    bool setOwnedFlag(const char* update, std::int32_t uid, const std::string& vid, bool on);

    Database& m_database;
    bool m_shared;
    std::atomic<std::uint64_t> m_listingVersion = 0;
};

} // namespace pelumo
