// What the transcode pool makes of uploads, and uploads arriving together.

#include "support.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <thread>

using namespace pelumo;
using namespace pelumo::test;

namespace {

// Saves what the media URL answers to a file in the service's own tmp folder, so streamsOf can
// inspect it from disk, and removes it afterwards. `name` affects only that local copy; callers
// give it the extension of the path they ask for.
std::vector<std::string> servedStreams(
    const ServiceProcess& service, const std::string& path, const std::string& name)
{
    const Fetched file = get(service.mediaUrl(), path);
    const auto local = service.dataDir() / "tmp" / name;
    // The stream is a temporary that closes at the end of this statement, so the whole body is on
    // disk before streamsOf reads it.
    std::ofstream(local, std::ios::binary) << file.body;
    auto streams = streamsOf(local);
    std::filesystem::remove(local);
    return streams;
}

// "WIDTHxHEIGHT" of a served picture.
std::string pictureSize(const ServiceProcess& service, const std::string& path)
{
    const Fetched picture = get(service.mediaUrl(), path);
    const auto local = service.dataDir() / "tmp" / "picture.jpg";
    const auto size = service.dataDir() / "tmp" / "size.txt";
    std::ofstream(local, std::ios::binary) << picture.body;
    const int exit = runProgram({ "ffprobe", "-v", "error", "-show_entries", "stream=width,height",
                                    "-of", "csv=s=x:p=0", local.string() },
        size);
    std::string text = exit == 0 ? readFile(size) : "";
    std::filesystem::remove(local);
    std::filesystem::remove(size);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// The entry of a ";"-separated list of /getvids/ at the position of the clip.
std::string listed(const Answer& list, const std::string& field, const std::string& vid)
{
    const auto split = [](const std::string& text) {
        std::vector<std::string> items;
        std::istringstream parts(text);
        for (std::string item; std::getline(parts, item, ';');)
            items.push_back(item);
        return items;
    };
    const auto vids = split(list["movieids"]);
    const auto at = std::find(vids.begin(), vids.end(), vid);
    const auto items = split(list[field]);
    const auto index = static_cast<std::size_t>(at - vids.begin());
    return index < items.size() ? items[index] : "";
}

class Transcode : public testing::TestWithParam<Engine>
{ };

// Makes the database refuse to mark any clip ready, as a failing disk or a lost server
// would at that moment.
void refuseReady(const ServiceProcess& service, Engine engine)
{
    query(service,
        engine == Engine::Sqlite
            ? "CREATE TRIGGER refuse_ready BEFORE UPDATE OF state ON clips"
              " WHEN NEW.state = 'ready' BEGIN SELECT RAISE(ABORT, 'refused'); END"
            : "CREATE FUNCTION refuse_ready() RETURNS trigger LANGUAGE plpgsql AS"
              " $$ BEGIN RAISE EXCEPTION 'refused'; END $$;"
              " CREATE TRIGGER refuse_ready BEFORE UPDATE OF state ON clips FOR EACH ROW"
              " WHEN (NEW.state = 'ready') EXECUTE FUNCTION refuse_ready()");
}

void allowReady(const ServiceProcess& service, Engine engine)
{
    query(service,
        engine == Engine::Sqlite ? "DROP TRIGGER refuse_ready"
                                 : "DROP TRIGGER refuse_ready ON clips");
}

// Polls, with a deadline, until the query gives those rows.
bool waitForRows(
    const ServiceProcess& service, const std::string& sql, const std::vector<std::string>& rows)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (query(service, sql) == rows)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Polls, with a deadline, until the file is gone: the original goes just after the clip is
// marked ready.
bool waitUntilGone(const std::filesystem::path& file)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

ServiceProcess::Options shortLeases(Engine engine)
{
    return onEngine(engine, withArgs({ "--job-lease", "1" }));
}

// An upload whose clip the database refuses to mark ready until allowReady().
void uploadRefusingReady(const ServiceProcess& service, Engine engine, const std::string& vid,
    const std::filesystem::path& clip = tinyClip())
{
    const std::string uid = signUp(service, "ann@example.com");
    refuseReady(service, engine);
    EXPECT_EQ(upload(service, { vid, uid, "0", "Ann", clip }).status, 200);
}

} // namespace

TEST_P(Transcode, AppClipsAreCopiedAsTheyAre)
{
    ServiceProcess service { onEngine(GetParam()) };
    const std::string uid = signUp(service, "ann@example.com");
    uploadReady(service, uid, "copy1234");
    // The columns of a row arrive joined with '|', so one clip planned as a copy gives the single
    // string "copy|ready".
    EXPECT_EQ(
        query(service, "SELECT plan, state FROM clips"), std::vector<std::string> { "copy|ready" });
    const std::vector<std::string> both = { "video:h264", "audio:aac" };
    EXPECT_EQ(servedStreams(service, "/videobank/videogreetings/copy1234.777.flv", "a.flv"), both);
    EXPECT_EQ(servedStreams(service, "/videobank/videogreetings/copy1234.mp4", "a.mp4"), both);
    // The original goes once the playable files exist.
    EXPECT_FALSE(std::filesystem::exists(service.dataDir() / "originals" / "copy1234.upload"));
}

TEST_P(Transcode, OtherCodecsAreEncodedToH264)
{
    ServiceProcess service { onEngine(GetParam()) };
    const std::string uid = signUp(service, "ann@example.com");
    uploadReady(service, uid, "enc12345", otherCodecClip());
    EXPECT_EQ(query(service, "SELECT plan, state FROM clips"),
        std::vector<std::string> { "encode|ready" });
    // Comparing the whole list also demands that no audio stream appears.
    EXPECT_EQ(servedStreams(service, "/videobank/videogreetings/enc12345.777.flv", "b.flv"),
        std::vector<std::string> { "video:h264" });
}

// However the pictures were made, they have the sizes the list tells the app: in the run
// that copies a clip of a few seconds, or apart from it where the clip is short, encoded, or
// has no frame near the second they are taken at.
TEST_P(Transcode, PicturesHaveTheSizesTheListGives)
{
    struct Row
    {
        const char* name;
        std::filesystem::path clip;
        std::string thumbnail;
        std::string preview;
    };
    const std::vector<Row> rows = {
        { "copied, a few seconds", fewSecondsClip(), "360x202", "1200x674" },
        { "copied, short", tinyClip(), "360x240", "1200x800" },
        { "copied, portrait", portraitClip(), "160x240", "1200x1800" },
        { "encoded", otherCodecClip(), "320x240", "1200x900" },
        { "a frame every two seconds", sparseClip(), "320x240", "1200x900" },
    };
    ServiceProcess service { onEngine(GetParam()) };
    const std::string uid = signUp(service, "ann@example.com");
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string vid = "pic" + std::to_string(10000 + ++number);
        uploadReady(service, uid, vid, row.clip);
        const Answer list = postForm(service.serviceUrl(), "/getvids/", { { "uid", uid } });
        EXPECT_EQ(listed(list, "thumbsize", vid), row.thumbnail);
        const std::string base = "/videobank/videogreetings/";
        EXPECT_EQ(pictureSize(service, base + "thumbs/" + listed(list, "videoids", vid) + ".jpg"),
            row.thumbnail);
        EXPECT_EQ(pictureSize(service, base + "previews/" + vid + ".jpg"), row.preview);
    }
}

TEST_P(Transcode, FiftyParallelUploadsAllLand)
{
    ServiceProcess service { onEngine(GetParam(), withArgs({ "--transcode-workers", "4" })) };
    const std::string uid = signUp(service, "ann@example.com");
    std::vector<std::future<Fetched>> uploads;
    std::vector<std::string> vids;
    for (int i = 0; i < 50; ++i) {
        vids.push_back("par" + std::to_string(10000 + i));
        // launch::async gives every upload a thread of its own; a deferred one would wait for
        // get() and run alone. `vid` is copied because later push_back calls may move the strings
        // that vids.back() refers to.
        uploads.push_back(std::async(std::launch::async, [&service, &uid, vid = vids.back()] {
            return upload(service, { vid, uid, "0", "Ann", tinyClip() });
        }));
    }
    for (auto& result : uploads) {
        const Fetched answer = result.get();
        EXPECT_EQ(answer.status, 200) << answer.body;
    }
    // Fifty clips through four workers on a busy machine: one deadline for them all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    for (const auto& vid : vids) {
        // Time spent on earlier clips is gone for the later ones, so this can reach zero or less
        // once the deadline is near or past.
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(
            deadline - std::chrono::steady_clock::now());
        EXPECT_TRUE(waitUntilServed(service, vid, left)) << vid;
    }
    const auto records = query(service, "SELECT recid, vid, state FROM clips");
    std::set<std::string> recids, seen;
    for (const auto& row : records) {
        // A row such as "7|par10003|ready" splits at its first '|' into "7" and "par10003|ready".
        // Sets drop repeats, so a recid given out twice would leave fewer than fifty.
        recids.insert(row.substr(0, row.find('|')));
        seen.insert(row.substr(row.find('|') + 1));
    }
    EXPECT_EQ(records.size(), 50u);
    EXPECT_EQ(recids.size(), 50u);
    for (const auto& vid : vids)
        EXPECT_TRUE(seen.contains(vid + "|ready")) << vid;
}

// Many pieces, read from the socket while the ones before go to disk, and bytes that look
// like the start of a delimiter at every turn.
TEST_P(Transcode, AnUploadIsStoredByteForByte)
{
    ServiceProcess service { onEngine(GetParam()) };
    // Kept pending, its original stays to compare.
    uploadRefusingReady(service, GetParam(), "bytes123", paddedClip());
    EXPECT_EQ(
        readFile(service.dataDir() / "originals" / "bytes123.upload"), readFile(paddedClip()));
}

TEST_P(Transcode, RacingUploadsOfOneVideoIdLeaveOneRecord)
{
    ServiceProcess service { onEngine(GetParam()) };
    const std::string uid = signUp(service, "ann@example.com");
    std::vector<std::future<int>> uploads;
    for (int i = 0; i < 8; ++i) {
        uploads.push_back(std::async(std::launch::async, [&service, &uid] {
            return upload(service, { "same1234", uid, "0", "Ann", tinyClip() }).status;
        }));
    }
    std::multiset<int> statuses;
    for (auto& result : uploads)
        statuses.insert(result.get());
    // One 200 and seven 409s account for all eight uploads, so no other status can have occurred.
    EXPECT_EQ(statuses.count(200), 1u);
    EXPECT_EQ(statuses.count(409), 7u);
    EXPECT_TRUE(waitUntilServed(service, "same1234"));
    EXPECT_EQ(query(service, "SELECT count(*) FROM clips"), std::vector<std::string> { "1" });
}

// Whether made the usual way or with a head start during the upload: what the first attempt
// made is not taken for the second.
TEST_P(Transcode, AJobThatBrokeOffIsClaimedAgain)
{
    for (const auto& clip : { tinyClip(), fewSecondsClip() }) {
        SCOPED_TRACE(clip.filename().string());
        ServiceProcess service { shortLeases(GetParam()) };
        uploadRefusingReady(service, GetParam(), "again123", clip);
        // The second claim comes once the first one's lease ran out.
        EXPECT_TRUE(
            waitForRows(service, "SELECT attempts FROM jobs WHERE kind = 'playable'", { "2" }));
        allowReady(service, GetParam());
        EXPECT_TRUE(waitUntilServed(service, "again123"));
        EXPECT_EQ(query(service, "SELECT state FROM clips"), std::vector<std::string> { "ready" });
        EXPECT_TRUE(waitUntilGone(service.dataDir() / "originals" / "again123.upload"));
    }
}

TEST_P(Transcode, AJobThatBreaksOffEveryTimeFailsItsClip)
{
    ServiceProcess service { shortLeases(GetParam()) };
    uploadRefusingReady(service, GetParam(), "never123");
    EXPECT_TRUE(waitForRows(service, "SELECT state FROM clips", { "failed" }));
    EXPECT_EQ(query(service, "SELECT count(*) FROM jobs"), std::vector<std::string> { "0" });
    EXPECT_FALSE(std::filesystem::exists(service.dataDir() / "originals" / "never123.upload"));
}

INSTANTIATE_TEST_SUITE_P(Engines, Transcode, testing::ValuesIn(engines),
    [](const auto& row) { return nameOf(row.param); });
