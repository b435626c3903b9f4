// Two instances on one PostgreSQL database and one media folder, as two machines behind one
// address would run: any request may reach either, and either may finish the other's work.

#include "support.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace pelumo;
using namespace pelumo::test;

namespace {

class TwoInstances : public testing::Test
{
protected:
    TwoInstances()
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "pelumo-shared-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make the shared folder");
        m_media = pattern;
    }
    ~TwoInstances() override { std::filesystem::remove_all(m_media); }

    // One instance on the shared database and folder; its log goes to log(name).
    [[nodiscard]] std::unique_ptr<ServiceProcess> instance(const std::string& name)
    {
        ServiceProcess::Options options
            = withArgs({ "--database", m_database, "--job-lease", "4" });
        options.dataDir = m_media;
        options.logFile = log(name);
        return std::make_unique<ServiceProcess>(options);
    }

    [[nodiscard]] std::filesystem::path log(const std::string& name) const
    {
        return m_media.parent_path() / (m_media.filename().string() + "-" + name + ".log");
    }

    void TearDown() override
    {
        std::filesystem::remove(log("a"));
        std::filesystem::remove(log("b"));
    }

    static int count(const std::string& text, const std::string& part)
    {
        int found = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    }

    std::filesystem::path m_media;
    std::string m_database = PgCluster::shared().createDatabase();
};

// Whether an ffmpeg process has that file open as its input.
bool ffmpegReads(const std::filesystem::path& file)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string argv = readProcessFile(entry.path() / "cmdline");
        if (argv.starts_with(std::string("ffmpeg") + '\0')
            && argv.find(file.string()) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST_F(TwoInstances, ShareAccountsClipsViewsTheThrottleAndDeletes)
{
    const auto a = instance("a");
    const auto b = instance("b");

    const std::string uid = signUp(*a, "ann@example.com", "Ann", "secret");
    const Answer login = postForm(
        b->serviceUrl(), "/login/", { { "email", "ann@example.com" }, { "passwd", "secret" } });
    EXPECT_EQ(login["resultMsg"], "LOGIN_VALID");
    EXPECT_EQ(login["uid"], uid);

    ASSERT_EQ(upload(*a, { "abc12345", uid, "0", "Ann", tinyClip() }).status, 200);
    ASSERT_TRUE(waitUntilServed(*b, "abc12345"));
    const auto listOn = [&](const ServiceProcess& service) {
        return postForm(service.serviceUrl(), "/getvids/", { { "uid", uid } });
    };
    const Answer listed = listOn(*b);
    EXPECT_EQ(listed["movieids"], "abc12345");
    EXPECT_EQ(listed["vcount"], "0");
    const std::string recid = listed["videoids"];
    EXPECT_EQ(get(b->mediaUrl(), "/videobank/videogreetings/abc12345.mp4").status, 200);
    EXPECT_EQ(get(b->mediaUrl(), "/videobank/videogreetings/thumbs/" + recid + ".jpg").status, 200);

    // Each instance's cached listing follows a view counted on the other.
    EXPECT_EQ(reportView(a->serviceUrl(), "abc12345", viewerId(1)), 204);
    EXPECT_EQ(listOn(*b)["vcount"], "1");
    EXPECT_EQ(listOn(*a)["vcount"], "1");
    // One viewer a day, whichever instance it reaches.
    EXPECT_EQ(reportView(b->serviceUrl(), "abc12345", viewerId(1)), 204);
    EXPECT_EQ(listOn(*a)["vcount"], "1");
    EXPECT_EQ(reportView(b->serviceUrl(), "abc12345", viewerId(2)), 204);
    EXPECT_EQ(listOn(*a)["vcount"], "2");

    signUp(*a, "bob@example.com", "Bob", "secret");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(postForm(a->serviceUrl(), "/login/",
                      { { "email", "bob@example.com" }, { "passwd", "wrong" } })["resultMsg"],
            "LOGIN_INVALID");
    }
    EXPECT_EQ(postForm(b->serviceUrl(), "/login/",
                  { { "email", "bob@example.com" }, { "passwd", "secret" } })["resultMsg"],
        "LOGIN_INVALID");
    b->stop();
    EXPECT_NE(readFile(log("b")).find("login refused unseen"), std::string::npos);
    b->restart();

    const Answer removed = postForm(b->serviceUrl(), "/deletevids/",
        { { "senderid", uid }, { "recid", recid }, { "videoid", "abc12345" } });
    EXPECT_EQ(removed["resultMsg"], "DELETE_VALID");
    EXPECT_EQ(listOn(*a)["movieids"], "0");
    EXPECT_EQ(get(a->mediaUrl(), "/videobank/videogreetings/abc12345.777.flv").status, 404);
    EXPECT_EQ(get(a->serviceUrl(), "/s/?v=abc12345").body.find("abc12345.mp4"), std::string::npos);
}

TEST_F(TwoInstances, AnInstanceKilledMidTranscodeLeavesTheClipToTheOther)
{
    auto a = instance("a");
    const std::string uid = signUp(*a, "ann@example.com");
    // An original that is a pipe nobody writes: A's ffmpeg waits on it until A dies.
    const auto original = m_media / "originals" / "slow1234.upload";
    ASSERT_EQ(::mkfifo(original.c_str(), 0600), 0);
    queryPostgres(m_database,
        "INSERT INTO clips (recid, vid, uid, sender, created, state, plan, width, height,"
        " duration_ms, orient, thumbsize, send_notice) VALUES (91, 'slow1234', "
            + uid
            + ", 'Ann', 1700000000, 'pending', 'copy', 360, 240, 1000, 'landscape',"
              " '160x106', 0)");
    queryPostgres(m_database,
        "INSERT INTO jobs (vid, kind, attempts, lease_until, owner, queued)"
        " VALUES ('slow1234', 'playable', 0, 0, '', 0)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ffmpegReads(original) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(ffmpegReads(original)) << "A never started the transcode";
    const auto b = instance("b");
    // The real upload under the same name; A's ffmpeg still holds the pipe.
    std::filesystem::remove(original);
    std::filesystem::copy_file(tinyClip(), original);
    EXPECT_EQ(queryPostgres(m_database, "SELECT attempts FROM jobs WHERE vid = 'slow1234'"),
        std::vector<std::string> { "1" });

    a->kill9();
    ASSERT_TRUE(waitUntilServed(*b, "slow1234"));
    EXPECT_EQ(queryPostgres(m_database, "SELECT state FROM clips WHERE vid = 'slow1234'"),
        std::vector<std::string> { "ready" });
    ASSERT_TRUE(waitForMedia(*b, "/videobank/videogreetings/slow1234.webm"));
    EXPECT_TRUE(queryPostgres(m_database, "SELECT * FROM jobs").empty());
    b->stop();
    EXPECT_EQ(count(readFile(log("a")) + readFile(log("b")), "transcode slow1234 ready"), 1);
    EXPECT_FALSE(std::filesystem::exists(original));
}
