/*
 * Turns a pending clip's original into an MP4, an FLV, a WebM and a thumbnail by running ffmpeg
 * once for each. Video ids wait in a queue under one mutex, and worker threads take them one by
 * one. The MP4 is made first because the other three are made from it. All outputs are written to
 * temporary files and published only when every step has succeeded; after that the clip is marked
 * ready and the original is removed. Destruction cancels running programs through an eventfd and
 * joins the workers.
 */
#include "transcoder.h"

#include "clipstore.h"
#include "log.h"
#include "mediafiles.h"
#include "probe.h"
#include "process.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace pelumo {
namespace {

std::vector<std::string> ffmpeg(const std::filesystem::path& input)
{
    // With -nostdin ffmpeg cannot ask whether to overwrite an existing output and would give up,
    // so -y answers in advance.
    std::vector<std::string> argv = { "ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y" };
    const auto in = safeInput(input);
    argv.insert(argv.end(), in.begin(), in.end());
    return argv;
}

std::vector<std::string> mp4Command(
    const Clip& clip, const std::filesystem::path& original, const std::filesystem::path& output)
{
    auto argv = ffmpeg(original);
    // Takes the first video stream and, if there is one, the first audio stream: the "?" keeps a
    // silent clip from failing. Subtitle and data streams are left out.
    argv.insert(argv.end(), { "-map", "0:v:0", "-map", "0:a:0?", "-sn", "-dn" });
    if (clip.plan == "copy") {
        argv.insert(argv.end(), { "-c", "copy" });
    } else {
        // yuv420p with libx264 needs even dimensions, so the scale filter rounds down: 641 x 481
        // becomes 640 x 480.
        argv.insert(argv.end(),
            { "-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-pix_fmt", "yuv420p", "-vf",
                "scale=trunc(iw/2)*2:trunc(ih/2)*2", "-c:a", "aac", "-b:a", "128k", "-ac", "2",
                "-threads", "2" });
    }
    // faststart moves the index to the front, so playback can begin before the whole file has
    // arrived. The "file:" prefix keeps ffmpeg from reading a colon in the path as a protocol.
    argv.insert(argv.end(), { "-movflags", "+faststart", "-f", "mp4", "file:" + output.string() });
    return argv;
}

std::vector<std::string> flvCommand(
    const std::filesystem::path& mp4, const std::filesystem::path& output)
{
    auto argv = ffmpeg(mp4);
    argv.insert(argv.end(), { "-c", "copy", "-f", "flv", "file:" + output.string() });
    return argv;
}

// Small and quick rather than good: only browsers that cannot play the MP4 fetch it.
std::vector<std::string> webmCommand(
    const std::filesystem::path& mp4, const std::filesystem::path& output)
{
    auto argv = ffmpeg(mp4);
    argv.insert(argv.end(),
        { "-map", "0:v:0", "-map", "0:a:0?", "-c:v", "libvpx", "-deadline", "realtime", "-cpu-used",
            "8", "-b:v", "800k", "-c:a", "libvorbis", "-threads", "2", "-f", "webm",
            "file:" + output.string() });
    return argv;
}

// Seeks to a third of the clip's length, but at most one second: 1500 ms gives 0.5 s, and 3000 ms
// or more gives 1 s. The -ss option must stand before the input to seek in it, so the argument
// list is built here and not with ffmpeg(), which ends with the input.
std::vector<std::string> thumbnailCommand(
    const Clip& clip, const std::filesystem::path& mp4, const std::filesystem::path& output)
{
    // A frame a little into the clip: first frames are often dark.
    const double at = std::min(1.0, static_cast<double>(clip.durationMs) / 3000.0);
    const Size size = thumbnailSize(clip.width, clip.height);
    std::vector<std::string> argv
        = { "ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y", "-ss", std::to_string(at) };
    const auto in = safeInput(mp4);
    argv.insert(argv.end(), in.begin(), in.end());
    argv.insert(argv.end(),
        { "-frames:v", "1", "-vf",
            "scale=" + std::to_string(size.width) + ":" + std::to_string(size.height), "-q:v", "4",
            "-f", "image2", "-c:v", "mjpeg", "file:" + output.string() });
    return argv;
}

} // namespace

Transcoder::Transcoder(ClipStore& clips, MediaFiles& files, int workers, std::chrono::seconds limit)
    : m_clips(clips)
    , m_files(files)
    , m_limit(limit)
    , m_cancelFd(::eventfd(0, EFD_CLOEXEC))
{
    if (m_cancelFd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    for (int i = 0; i < std::max(1, workers); ++i)
        m_workers.emplace_back([this] { work(); });
}

Transcoder::~Transcoder()
{
    {
        // Set under the mutex so that a worker between testing its wait condition and falling
        // asleep cannot miss the wake-up.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_cancelFd, &one, sizeof one);
    m_wake.notify_all();
    // The workers pass the cancel fd to the programs they run, so it is closed only after all of
    // them have ended.
    for (auto& worker : m_workers)
        worker.join();
    ::close(m_cancelFd);
}

void Transcoder::enqueue(const std::string& vid)
{
    {
        const std::lock_guard lock(m_mutex);
        // An id stays in this set until its transcode has ended, not just until it leaves the
        // queue, so two workers never handle the same video at once.
        if (!m_queued.insert(vid).second)
            return;
        m_queue.push_back(vid);
    }
    m_wake.notify_one();
}

void Transcoder::work()
{
    for (;;) {
        std::string vid;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Stopping wins over waiting work: ids still queued are dropped here, and their clips
            // keep their state.
            if (m_stopping)
                return;
            vid = m_queue.front();
            m_queue.pop_front();
        }
        try {
            // An exception that left the thread function would end the whole process, so it is
            // caught and logged, and the worker goes on with the next id.
            transcode(vid);
        } catch (const std::exception& error) {
            logLine("transcode " + vid + " failed: " + error.what());
        }
        const std::lock_guard lock(m_mutex);
        m_queued.erase(vid);
    }
}

void Transcoder::transcode(const std::string& vid)
{
    const auto clip = m_clips.byVideo(vid);
    if (!clip || clip->state != "pending")
        return;
    const auto started = std::chrono::steady_clock::now();
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(m_limit);
    TempFile mp4(m_files.tempDirectory());
    TempFile flv(m_files.tempDirectory());
    TempFile webm(m_files.tempDirectory());
    TempFile jpg(m_files.tempDirectory());
    const std::vector<std::vector<std::string>> steps
        = { mp4Command(*clip, m_files.original(vid), mp4.path()),
              flvCommand(mp4.path(), flv.path()), webmCommand(mp4.path(), webm.path()),
              thumbnailCommand(*clip, mp4.path(), jpg.path()) };
    for (const auto& step : steps) {
        // The time limit covers all four steps together: with a limit of 600 s, an MP4 that took
        // 500 s leaves 100 s for the rest.
        const auto left = limit
            - std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
        const ProcessResult result = runProcess(step, left, m_cancelFd);
        // Cancelling is not a failure: the clip stays pending and its original is kept, so the
        // work can be done again later.
        if (result.end == ProcessResult::End::Cancelled)
            return;
        if (!result.succeeded()) {
            logLine("transcode " + vid + " failed: ffmpeg "
                + (result.end == ProcessResult::End::TimedOut
                        ? std::string("timed out")
                        : "exit " + std::to_string(result.exitCode)));
            m_clips.markFailed(vid);
            m_files.removeOriginal(vid);
            return;
        }
    }
    // Every output is finished before the first is published, so a failure here leaves none of
    // them in place.
    if (!mp4.finish() || !flv.finish() || !webm.finish() || !jpg.finish())
        throw std::runtime_error("cannot flush outputs");
    m_files.publish(jpg, m_files.thumbnail(vid));
    m_files.publish(mp4, m_files.mp4(vid));
    m_files.publish(flv, m_files.flv(vid));
    m_files.publish(webm, m_files.webm(vid));
    // Called after publishing, so a clip is not marked ready before its files are in place.
    if (!m_clips.markReady(vid)) {
        // Deleted while it was being made.
        m_files.removeOutputs(vid);
    }
    m_files.removeOriginal(vid);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    logLine(
        "transcode " + vid + " ready plan=" + clip->plan + " ms=" + std::to_string(took.count()));
}

} // namespace pelumo
