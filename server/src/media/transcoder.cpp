#include "media/transcoder.h"

#include "media/mediafiles.h"
#include "media/probe.h"
#include "store/clipstore.h"
#include "support/log.h"
#include "support/process.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <future>
#include <stdexcept>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace pelumo {
namespace {

using Clock = std::chrono::steady_clock;
using Command = std::function<std::vector<std::string>(const std::filesystem::path& output)>;

// Background work yields the processors to the playable outputs and to requests.
constexpr int webmNiceness = 19;

std::vector<std::string> ffmpeg(const std::filesystem::path& input)
{
    std::vector<std::string> argv = { "ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y" };
    const auto in = safeInput(input);
    argv.insert(argv.end(), in.begin(), in.end());
    return argv;
}

std::vector<std::string> mp4Command(
    const Clip& clip, const std::filesystem::path& original, const std::filesystem::path& output)
{
    auto argv = ffmpeg(original);
    argv.insert(argv.end(), { "-map", "0:v:0", "-map", "0:a:0?", "-sn", "-dn" });
    if (clip.plan == "copy") {
        argv.insert(argv.end(), { "-c", "copy" });
    } else {
        argv.insert(argv.end(),
            { "-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-pix_fmt", "yuv420p", "-vf",
                "scale=trunc(iw/2)*2:trunc(ih/2)*2", "-c:a", "aac", "-b:a", "128k", "-ac", "2",
                "-threads", "2" });
    }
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

// One frame of the clip as a JPEG of the given size, a little into the clip: first frames
// are often dark.
std::vector<std::string> frameCommand(const Clip& clip, const std::filesystem::path& mp4,
    const std::filesystem::path& output, Size size, const char* quality)
{
    const double at = std::min(1.0, static_cast<double>(clip.durationMs) / 3000.0);
    std::vector<std::string> argv
        = { "ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y", "-ss", std::to_string(at) };
    const auto in = safeInput(mp4);
    argv.insert(argv.end(), in.begin(), in.end());
    argv.insert(argv.end(),
        { "-frames:v", "1", "-vf",
            "scale=" + std::to_string(size.width) + ":" + std::to_string(size.height), "-q:v",
            quality, "-f", "image2", "-c:v", "mjpeg", "file:" + output.string() });
    return argv;
}

std::vector<std::string> thumbnailCommand(
    const Clip& clip, const std::filesystem::path& mp4, const std::filesystem::path& output)
{
    return frameCommand(clip, mp4, output, thumbnailSize(clip.width, clip.height), "4");
}

// Large but light: it is also the viewer page's poster, fetched before the clip plays.
std::vector<std::string> previewCommand(
    const Clip& clip, const std::filesystem::path& mp4, const std::filesystem::path& output)
{
    return frameCommand(clip, mp4, output, previewSize(clip.width, clip.height), "7");
}

// What ffmpeg said, on one log line.
std::string reasonOf(const ProcessResult& result)
{
    if (result.end == ProcessResult::End::TimedOut)
        return "ffmpeg timed out";
    if (result.end == ProcessResult::End::NotStarted)
        return "ffmpeg did not start";
    std::string reason = "ffmpeg exit " + std::to_string(result.exitCode);
    std::string said = result.errorTail;
    while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back())))
        said.pop_back();
    if (!said.empty()) {
        for (char& c : said) {
            if (c == '\n' || c == '\r')
                c = '|';
        }
        reason += ": " + said;
    }
    return reason;
}

// Runs one ffmpeg step into a temporary file, then publishes it as target. False when
// stopping cancelled it; throws with the reason when it fails.
bool produce(MediaFiles& files, const Command& command, const std::filesystem::path& target,
    Clock::time_point deadline, int cancelFd, int niceness = 0)
{
    TempFile output(files.tempDirectory());
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const ProcessResult result
        = runProcess(command(output.path()), left, cancelFd, { .niceness = niceness });
    if (result.end == ProcessResult::End::Cancelled)
        return false;
    if (!result.succeeded())
        throw std::runtime_error(reasonOf(result));
    if (!output.finish())
        throw std::runtime_error("cannot flush " + target.filename().string());
    files.publish(output, target);
    return true;
}

} // namespace

Transcoder::Transcoder(
    ClipStore& clips, MediaFiles& files, JobQueue& jobs, int workers, std::chrono::seconds limit)
    : m_clips(clips)
    , m_files(files)
    , m_jobs(jobs)
    , m_limit(limit)
    , m_poll(std::clamp<std::chrono::milliseconds>(
          jobs.lease() / 4, std::chrono::milliseconds(100), std::chrono::seconds(1)))
    , m_cancelFd(::eventfd(0, EFD_CLOEXEC))
{
    if (m_cancelFd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    start(m_playable, std::max(1, workers), &Transcoder::makePlayable);
    start(m_webm, 1, &Transcoder::makeExtras);
    m_renewer = std::thread([this] { renewLeases(); });
}

Transcoder::~Transcoder()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_cancelFd, &one, sizeof one);
    for (Line* line : { &m_playable, &m_webm }) {
        line->wake.notify_all();
        for (auto& worker : line->workers)
            worker.join();
    }
    m_renewWake.notify_all();
    m_renewer.join();
    ::close(m_cancelFd);
}

void Transcoder::resume(JobKind kind, const std::string& vid)
{
    m_jobs.add(kind, vid);
    wake(kind == JobKind::Playable ? m_playable : m_webm);
}

void Transcoder::uploaded()
{
    wake(m_playable);
}

void Transcoder::start(Line& line, int workers, Job job)
{
    for (int i = 0; i < workers; ++i)
        line.workers.emplace_back([this, &line, job] { work(line, job); });
}

void Transcoder::wake(Line& line)
{
    {
        const std::lock_guard lock(m_mutex);
        line.nudged = true;
    }
    line.wake.notify_one();
}

void Transcoder::work(Line& line, Job job)
{
    for (;;) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
        }
        std::optional<ClaimedJob> claimed;
        try {
            claimed = m_jobs.claim(line.kind);
        } catch (const std::exception& error) {
            logLine(LogLevel::Warning, LogCategory::Media,
                std::string("cannot claim a job: ") + error.what());
        }
        if (claimed) {
            runClaimed(line, job, *claimed);
            continue;
        }
        std::unique_lock lock(m_mutex);
        line.wake.wait_for(lock, m_poll, [this, &line] { return m_stopping || line.nudged; });
        line.nudged = false;
    }
}

void Transcoder::runClaimed(Line& line, Job job, const ClaimedJob& claimed)
{
    auto outcome = JobOutcome::Failed;
    try {
        // A job whose every lease ran out took its instance down each time, never ended, or
        // broke off each time.
        if (claimed.attempt > JobQueue::maxAttempts) {
            giveUp(line.kind, claimed.vid);
            outcome = JobOutcome::Done;
        } else {
            outcome = (this->*job)(claimed.vid);
        }
    } catch (const std::exception& error) {
        logLine(LogLevel::Warning, LogCategory::Media,
            std::string(nameOf(line.kind)) + " job " + claimed.vid
                + " broke off, claimed again once its lease runs out: " + error.what());
    }
    try {
        m_jobs.finish(line.kind, claimed.vid, outcome);
    } catch (const std::exception& error) {
        // The lease runs out, and the job is claimed again.
        logLine(LogLevel::Warning, LogCategory::Media,
            "job " + claimed.vid + " not handed back: " + error.what());
    }
}

void Transcoder::renewLeases()
{
    std::unique_lock lock(m_mutex);
    while (!m_renewWake.wait_for(lock, m_jobs.lease() / 3, [this] { return m_stopping; })) {
        lock.unlock();
        try {
            m_jobs.renew();
        } catch (const std::exception& error) {
            logLine(LogLevel::Warning, LogCategory::Media,
                std::string("cannot renew job leases: ") + error.what());
        }
        lock.lock();
    }
}

void Transcoder::giveUp(JobKind kind, const std::string& vid)
{
    logLine(LogLevel::Warning, LogCategory::Media,
        std::string(kind == JobKind::Playable ? "transcode " : "webm ") + vid
            + " failed: not finished in " + std::to_string(JobQueue::maxAttempts) + " attempts");
    if (kind == JobKind::Playable) {
        m_files.removeOutputs(vid);
        m_files.removeOriginal(vid);
        m_clips.markFailed(vid);
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(m_files.webm(vid), ignored);
    m_clips.markWebm(vid, false);
}

JobOutcome Transcoder::makePlayable(const std::string& vid)
{
    const auto clip = m_clips.byVideo(vid);
    if (!clip || clip->state != "pending")
        return JobOutcome::Done;
    const auto started = Clock::now();
    const auto deadline = started + m_limit;
    const auto original = m_files.original(vid);
    const auto mp4 = m_files.mp4(vid);
    try {
        // The FLV and the thumbnail come from the MP4, one decode of the original, and are
        // made side by side. The large preview frame waits for the extras job: the clip plays
        // without it.
        bool done = produce(
            m_files, [&](const auto& out) { return mp4Command(*clip, original, out); }, mp4,
            deadline, m_cancelFd);
        if (done) {
            auto thumbnail = std::async(std::launch::async, [&] {
                return produce(
                    m_files, [&](const auto& out) { return thumbnailCommand(*clip, mp4, out); },
                    m_files.thumbnail(vid), deadline, m_cancelFd);
            });
            const bool flv = produce(
                m_files, [&](const auto& out) { return flvCommand(mp4, out); }, m_files.flv(vid),
                deadline, m_cancelFd);
            done = thumbnail.get() && flv;
        }
        if (!done)
            return JobOutcome::Cancelled; // still pending, made again by the next claim
    } catch (const std::exception& error) {
        // Files first: on a full disk the record's update needs the room they free.
        m_files.removeOutputs(vid);
        m_files.removeOriginal(vid);
        m_clips.markFailed(vid);
        logLine(
            LogLevel::Warning, LogCategory::Media, "transcode " + vid + " failed: " + error.what());
        return JobOutcome::Done;
    }
    // Ready before the original goes: an instance starting meanwhile takes a pending clip
    // without its original for lost.
    if (!m_clips.markReady(vid)) {
        // Deleted or failed meanwhile, or made ready by an instance that took the job over
        // after this one's lease ran out: then its files are in place and stay.
        const auto now = m_clips.byVideo(vid);
        if (!now || now->state != "ready")
            m_files.removeOutputs(vid);
        m_files.removeOriginal(vid);
        return JobOutcome::Done;
    }
    m_files.removeOriginal(vid);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    logLine(LogLevel::Info, LogCategory::Media,
        "transcode " + vid + " ready plan=" + clip->plan + " ms=" + std::to_string(took.count()));
    // markReady() added the WebM job.
    wake(m_webm);
    return JobOutcome::Done;
}

JobOutcome Transcoder::makeExtras(const std::string& vid)
{
    const auto clip = m_clips.byVideo(vid);
    if (!clip || clip->state != "ready" || clip->webm != "waiting")
        return JobOutcome::Done;
    const auto mp4 = m_files.mp4(vid);
    // The preview first: it takes a moment, and link previews and the page's poster use the
    // thumbnail until it is there.
    if (!m_files.open(m_files.preview(vid))) {
        try {
            if (!produce(
                    m_files, [&](const auto& out) { return previewCommand(*clip, mp4, out); },
                    m_files.preview(vid), Clock::now() + m_limit, m_cancelFd))
                return JobOutcome::Cancelled;
        } catch (const std::exception& error) {
            logLine(LogLevel::Warning, LogCategory::Media,
                "preview " + vid + " failed: " + error.what());
        }
    }
    bool made = false;
    try {
        if (!produce(
                m_files, [&](const auto& out) { return webmCommand(mp4, out); }, m_files.webm(vid),
                Clock::now() + m_limit, m_cancelFd, webmNiceness))
            return JobOutcome::Cancelled;
        made = true;
    } catch (const std::exception& error) {
        logLine(LogLevel::Warning, LogCategory::Media, "webm " + vid + " failed: " + error.what());
    }
    if (!m_clips.markWebm(vid, made)) {
        // Deleted while they were being made.
        std::error_code ignored;
        std::filesystem::remove(m_files.webm(vid), ignored);
        std::filesystem::remove(m_files.preview(vid), ignored);
    }
    return JobOutcome::Done;
}

} // namespace pelumo
