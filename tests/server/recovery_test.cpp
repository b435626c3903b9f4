// A crash at a bad moment, and what a restart makes of the data folder.

#include "support.h"

#include <arpa/inet.h>
#include <csignal>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

using namespace pelumo;
using namespace pelumo::test;

namespace {

// Stops or kills the service at awkward moments, arranges its data folder and database as a crash
// or an older layout would leave them, and checks the state after a restart. Most tests follow one
// path: sign up, upload, stop, plant files and rows, restart, then compare files, rows and HTTP
// answers. Rows and files are planted while the service is stopped, so that its start is what has
// to deal with them. Work after a restart runs in the background, so tests poll up to a deadline
// instead of expecting it at once.
bool waitForTempFile(const std::filesystem::path& dataDir)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!std::filesystem::is_empty(dataDir / "tmp"))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// An upload whose body stops halfway, its connection left open.
class HalfUpload
{
public:
    // Speaks HTTP over a raw socket, so that the request can break off in the middle while the
    // connection stays open.
    HalfUpload(int port, const std::string& uid)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect");
        const std::string boundary = "XyZ";
        std::string head;
        for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>> {
                 { "vid", "half1234" }, { "uid", uid }, { "sendNotice", "0" }, { "sndr", "A" } })
            head += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name
                + "\"\r\n\r\n" + value + "\r\n";
        // The file part comes last and gets no closing boundary, so the form is unfinished in its
        // syntax as well as its length.
        head += "--" + boundary
            + "\r\nContent-Disposition: form-data; name=\"uploadfile\"; filename=\"a.mp4\"\r\n\r\n";
        const std::string clip = readFile(tinyClip());
        const std::string request
            = "POST /videobank/videogreetings/uservideos/uploader.php HTTP/1.1\r\n"
              "Host: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary="
            + boundary + "\r\nContent-Length: " + std::to_string(head.size() + clip.size() * 10)
            + "\r\n\r\n" + head + clip;
        // MSG_NOSIGNAL turns a connection closed by the other side into an error here; otherwise
        // SIGPIPE would end the test process. A partial send counts as a failure too.
        if (::send(m_fd, request.data(), request.size(), MSG_NOSIGNAL)
            != static_cast<ssize_t>(request.size()))
            throw std::runtime_error("cannot send");
    }
    ~HalfUpload() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    HalfUpload(const HalfUpload&) = delete;
    HalfUpload& operator=(const HalfUpload&) = delete;

private:
    int m_fd = -1;
};

// Writes a clip's record straight into a stopped service's database, as a crash leaves it.
void recordClip(const std::filesystem::path& data, const std::string& uid, int recid,
    const std::string& vid, const std::string& state)
{
    // The caller picks the record number, which also names the thumbnail: 77 belongs to
    // thumbs/77.jpg. The webm column is not set and takes its default. Values go into the SQL
    // unescaped, so they must be plain words.
    query(data,
        "INSERT INTO clips (recid, vid, uid, sender, created, state, plan, width, height,"
        " duration_ms, orient, thumbsize, send_notice) VALUES ("
            + std::to_string(recid) + ", '" + vid + "', " + uid + ", 'Ann', 1700000000, '" + state
            + "', 'copy', 360, 240, 1000, 'landscape', '160x106', 0)");
}

// ffmpeg processes at work on the data folder, each pid with its state letter.
std::map<pid_t, char> ffmpegsOn(const std::filesystem::path& dataDir)
{
    std::map<pid_t, char> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string argv = readProcessFile(entry.path() / "cmdline");
        // The data folder must appear in the arguments, which leaves out ffmpeg processes working
        // for other tests.
        if (!argv.starts_with(std::string("ffmpeg") + '\0')
            || argv.find(dataDir.string()) == std::string::npos)
            continue;
        const std::string stat = readProcessFile(entry.path() / "stat");
        // The program name in stat stands in brackets and may itself hold spaces or brackets, so
        // the last ") " is searched. In "42 (ffmpeg) S 1" it is at index 10, and the state letter
        // follows at 12.
        const auto after = stat.rfind(") ");
        // A process in state Z has already ended and merely waits to be reaped, so it does not
        // count as running. A process that vanished in the meantime gives no match and is skipped
        // too.
        if (after != std::string::npos && stat[after + 2] != 'Z')
            found[std::stoi(name)] = stat[after + 2];
    }
    return found;
}

} // namespace

TEST(Recovery, KilledServiceLeavesNoFfmpegRunning)
{
    ServiceProcess service;
    const std::string uid = signUp(service, "ann@example.com");
    service.stop();
    // A pending clip whose original is a pipe nobody writes: its ffmpeg waits until killed.
    const auto data = service.dataDir();
    ASSERT_EQ(::mkfifo((data / "originals" / "pipe1234.upload").c_str(), 0600), 0);
    // No row is added to jobs: the restarted service must find the work from the pending clip
    // alone.
    recordClip(data, uid, 78, "pipe1234", "pending");
    service.restart();
    std::map<pid_t, char> running;
    const auto seen = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The scan is stored within the condition, so the check after the loop sees the last result,
    // whether the loop ended by success or by time.
    while ((running = ffmpegsOn(data)).empty() && std::chrono::steady_clock::now() < seen)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(running.size(), 1u) << "no ffmpeg seen at work";

    service.kill9();
    const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(running = ffmpegsOn(data)).empty() && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(running.empty()) << "ffmpeg outlived the service";
    // Runs only if something survived, so that a failed test leaves no ffmpeg blocked on the pipe.
    for (const auto& [pid, state] : running)
        ::kill(pid, SIGKILL);
}

TEST(Recovery, KillDuringUploadLeavesNoTraceAfterRestart)
{
    ServiceProcess service;
    const std::string uid = signUp(service, "ann@example.com");
    uploadReady(service, uid, "kept1234");
    {
        // The connection must stay open until the kill. Closing it earlier would let the living
        // service notice the broken upload and tidy up by itself. The temp file proves that the
        // service had begun to store the body.
        HalfUpload half(service.mediaPort(), uid);
        ASSERT_TRUE(waitForTempFile(service.dataDir()));
        service.kill9();
    }
    service.restart();
    EXPECT_TRUE(std::filesystem::is_empty(service.dataDir() / "tmp"));
    // Only the finished clip has a row; the interrupted upload must not have left one.
    EXPECT_EQ(query(service, "SELECT vid, state FROM clips"),
        std::vector<std::string> { "kept1234|ready" });
    EXPECT_EQ(get(service.mediaUrl(), "/videobank/videogreetings/kept1234.777.flv").status, 200);
    // The interrupted video id is free again.
    EXPECT_EQ(upload(service, { "half1234", uid, "0", "Ann", tinyClip() }).status, 200);
    EXPECT_TRUE(waitUntilServed(service, "half1234"));
}

TEST(Recovery, RestartFinishesPendingTranscodesAndSweepsStrayFiles)
{
    ServiceProcess service;
    const std::string uid = signUp(service, "ann@example.com");
    uploadReady(service, uid, "kept1234");
    service.stop();

    // As a crash would leave them: a recorded upload whose transcode never ran, a half-made
    // output in tmp/, an upload moved into place but never recorded, and a clip file whose
    // record was deleted.
    const auto data = service.dataDir();
    std::filesystem::copy_file(tinyClip(), data / "originals" / "wait1234.upload");
    // This original has a row and must be transcoded, while lost1234 below has none and must be
    // swept away.
    recordClip(data, uid, 77, "wait1234", "pending");
    std::ofstream(data / "tmp" / "part-abcdef") << "half";
    std::filesystem::copy_file(tinyClip(), data / "originals" / "lost1234.upload");
    std::ofstream(data / "clips" / "gone1234.flv") << "old";

    service.restart();
    EXPECT_TRUE(waitUntilServed(service, "wait1234"));
    // The thumbnail can only come from the transcode after the restart, as the planted clip had
    // none.
    EXPECT_EQ(get(service.mediaUrl(), "/videobank/videogreetings/thumbs/77.jpg").status, 200);
    EXPECT_EQ(get(service.mediaUrl(), "/videobank/videogreetings/kept1234.777.flv").status, 200);
    // The paths are relative to the data folder. The original of wait1234 is in the list of strays
    // because it is no longer kept once its transcode is done.
    const auto files = listFiles(data);
    for (const char* stray : { "tmp/part-abcdef", "originals/lost1234.upload", "clips/gone1234.flv",
             "originals/wait1234.upload" })
        EXPECT_EQ(std::count(files.begin(), files.end(), stray), 0) << stray;
}

TEST(Recovery, RestartMakesTheWebmsStillToCome)
{
    ServiceProcess service;
    const std::string uid = signUp(service, "ann@example.com");
    uploadReady(service, uid, "good1234");
    service.stop();

    // As a stop during the background step leaves them: ready clips still waiting for their
    // WebM, one of them with an MP4 that cannot be read.
    const auto data = service.dataDir();
    const auto clips = data / "clips";
    // Puts the finished clip back to waiting; removing its WebM file next makes the folder agree
    // with the row.
    query(data, "UPDATE clips SET webm = 'waiting'");
    std::filesystem::remove(clips / "good1234.webm");
    // The second clip borrows a good FLV and thumbnail, so the MP4 is its one unreadable file.
    std::filesystem::copy_file(clips / "good1234.flv", clips / "bad12345.flv");
    std::filesystem::copy_file(clips / "good1234.jpg", clips / "bad12345.jpg");
    std::ofstream(clips / "bad12345.mp4") << "not a video";
    // Inserted after the update above, so this row's webm value is the column's default.
    recordClip(data, uid, 79, "bad12345", "ready");

    service.restart();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Both "made" and "failed" end the wait, so a clip that cannot be converted must not stay
    // waiting for ever.
    while (query(service, "SELECT 1 FROM clips WHERE webm = 'waiting'").size() > 0
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(query(service, "SELECT vid, state, webm FROM clips ORDER BY vid"),
        (std::vector<std::string> { "bad12345|ready|failed", "good1234|ready|made" }));

    const std::string base = "/videobank/videogreetings/";
    EXPECT_EQ(get(service.mediaUrl(), base + "good1234.webm").status, 200);
    EXPECT_EQ(get(service.mediaUrl(), base + "bad12345.webm").status, 404);
    // Without its second source the clip still plays where it played before.
    EXPECT_EQ(get(service.mediaUrl(), base + "bad12345.777.flv").status, 200);
    const std::string good = get(service.serviceUrl(), "/s/?v=good1234").body;
    EXPECT_NE(good.find(base + "good1234.webm\" type=\"video/webm\""), std::string::npos) << good;
    const std::string bad = get(service.serviceUrl(), "/s/?v=bad12345").body;
    EXPECT_NE(bad.find(base + "bad12345.mp4\""), std::string::npos) << bad;
    // A page that offered the missing WebM would send the player to a 404, so the failed clip's
    // page must not mention one.
    EXPECT_EQ(bad.find(".webm"), std::string::npos) << bad;
}

TEST(Recovery, DataFolderOfAnEarlierVersionKeepsItsWebms)
{
    ServiceProcess service;
    const std::string uid = signUp(service, "ann@example.com");
    uploadReady(service, uid, "old12345");
    service.stop();
    // Earlier versions made the WebM before a clip was ready, kept no column for it and no
    // schema version.
    query(service.dataDir(), "ALTER TABLE clips DROP COLUMN webm");
    // Zero is what SQLite reports for a database whose version was never set, so the restart must
    // treat this one as older and bring back the column.
    query(service.dataDir(), "PRAGMA user_version = 0");
    service.restart();
    // The migrated row must read "made", not "waiting", because the WebM is already in the folder.
    EXPECT_EQ(
        query(service, "SELECT state, webm FROM clips"), std::vector<std::string> { "ready|made" });
    // The page must offer the WebM again, which shows that the restored value is in use.
    EXPECT_NE(
        get(service.serviceUrl(), "/s/?v=old12345").body.find("old12345.webm"), std::string::npos);
}
