// A clip whose transcode fails, at ffmpeg or at publishing: it ends failed, nothing of it is
// left on disk, everyone sees that it cannot be played, and a restart does not try again.

#include "support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

using namespace pelumo;
using namespace pelumo::test;

namespace {

// A small tmpfs, mounted for the test's life (needs root).
class SmallDisk
{
public:
    SmallDisk()
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "pelumo-disk-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a mount point");
        m_path = pattern;
        if (::mount(
                "pelumo-test", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=32m,mode=0700")
            != 0) {
            std::filesystem::remove(m_path);
            throw std::runtime_error("cannot mount a tmpfs");
        }
    }
    ~SmallDisk()
    {
        ::umount2(m_path.c_str(), MNT_DETACH);
        std::filesystem::remove(m_path);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

    // Fills the disk until only `room` bytes are free.
    void leaveFree(std::uintmax_t room) const
    {
        struct statvfs info
        { };
        ::statvfs(m_path.c_str(), &info);
        const std::uintmax_t free = info.f_bavail * info.f_frsize;
        std::ofstream filler(m_path / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        for (std::uintmax_t left = free - room; left >= block.size(); left -= block.size())
            filler << block;
    }

private:
    std::filesystem::path m_path;
};

class Failure : public ::testing::Test
{
protected:
    ServiceProcess::Options options(const std::filesystem::path& data)
    {
        ServiceProcess::Options options;
        options.dataDir = data;
        options.logFile = m_log;
        return options;
    }

    [[nodiscard]] std::string log() const { return readFile(m_log); }

    // What a failed clip looks like to the app, to a recipient and in the data folder.
    void expectFailed(const ServiceProcess& service, const std::string& uid, const std::string& vid)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const std::string state = "SELECT state FROM clips WHERE vid = '" + vid + "'";
        while (query(service, state) == std::vector<std::string> { "pending" }
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(query(service, state), std::vector<std::string> { "failed" });

        // Still listed, so it can be deleted; none of its files is served.
        const Answer list = postForm(service.serviceUrl(), "/getvids/", { { "uid", uid } });
        EXPECT_EQ(list["movieids"], vid);
        const std::string base = "/videobank/videogreetings/";
        for (const std::string& path : { base + vid + ".777.flv", base + vid + ".mp4",
                 base + vid + ".webm", base + "thumbs/" + list["videoids"] + ".jpg" })
            EXPECT_EQ(get(service.mediaUrl(), path).status, 404) << path;
        const Fetched page = get(service.serviceUrl(), "/s/?v=" + vid);
        EXPECT_EQ(page.status, 200);
        EXPECT_NE(page.body.find("This message could not be made playable."), std::string::npos);
        EXPECT_EQ(page.body.find("still being prepared"), std::string::npos);

        for (const auto& file : listFiles(service.dataDir()))
            EXPECT_TRUE(
                file.find(vid) == std::string::npos || file.starts_with("clips/" + vid + ".jpg/"))
                << file;
    }

    // A restart neither makes it again nor changes its state.
    void expectStaysFailed(ServiceProcess& service, const std::string& vid)
    {
        service.restart();
        EXPECT_EQ(log().find("resuming"), std::string::npos) << log();
        EXPECT_EQ(query(service, "SELECT state FROM clips WHERE vid = '" + vid + "'"),
            std::vector<std::string> { "failed" });
    }

    std::filesystem::path m_log = std::filesystem::temp_directory_path()
        / ("pelumo-failure-" + std::to_string(::getpid()) + ".log");

    void TearDown() override { std::filesystem::remove(m_log); }
};

} // namespace

TEST_F(Failure, PublishThatCannotRenameFailsTheClip)
{
    ServiceProcess service(options({}));
    const std::string uid = signUp(service, "ann@example.com");
    // The thumbnail, published last, meets a folder under its name: the rename fails after
    // the MP4 and the FLV are in place.
    std::filesystem::create_directories(service.dataDir() / "clips" / "fail1234.jpg");
    std::ofstream(service.dataDir() / "clips" / "fail1234.jpg" / "keep") << "x";
    ASSERT_EQ(upload(service, { "fail1234", uid, "0", "Ann", tinyClip() }).status, 200);
    expectFailed(service, uid, "fail1234");
    EXPECT_NE(log().find("transcode fail1234 failed"), std::string::npos) << log();
    expectStaysFailed(service, "fail1234");
}

TEST_F(Failure, FullDiskFailsTheClipAndLogsWhatFfmpegSaid)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    SmallDisk disk;
    ServiceProcess service(options(disk.path() / "data"));
    const std::string uid = signUp(service, "ann@example.com");
    // Room for the upload and its record, not for a copy of it.
    const auto size = std::filesystem::file_size(noiseClip());
    disk.leaveFree(size + 256 * 1024);
    ASSERT_EQ(upload(service, { "full1234", uid, "0", "Ann", noiseClip() }).status, 200);
    expectFailed(service, uid, "full1234");
    EXPECT_NE(log().find("No space left on device"), std::string::npos) << log();
    expectStaysFailed(service, "full1234");
}
