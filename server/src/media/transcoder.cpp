#include "media/transcoder.h"

#include "media/mediastore.h"
#include "media/probe.h"
#include "store/clipstore.h"
#include "support/log.h"
#include "support/process.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace pelumo {
namespace {

using Clock = std::chrono::steady_clock;
using Paths = std::vector<std::filesystem::path>;
using Command = std::function<std::vector<std::string>(const Paths& outputs)>;

// Background work yields the processors to the playable outputs and to requests.
constexpr int webmNiceness = 19;
// Left free by a head start beyond its outputs, for the database and the other uploads.
constexpr std::uintmax_t minimumRoom = 64 << 20;

std::vector<std::string> ffmpeg(const std::filesystem::path& input)
{
    std::vector<std::string> argv = { "ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y" };
    const auto in = safeInput(input);
    argv.insert(argv.end(), in.begin(), in.end());
    return argv;
}

// Where the pictures are taken, a little into the clip: first frames are often dark.
double pictureSecond(std::int64_t durationMs)
{
    return std::min(1.0, static_cast<double>(durationMs) / 3000.0);
}

// The inputs of the playable outputs: the clip from its start for the streams, and again
// from the frame the pictures show, ending a moment later. ffmpeg decodes an input it
// takes frames from to that input's end, so this way it decodes only that moment.
std::vector<std::string> playableInputs(const std::filesystem::path& original, double second)
{
    auto argv = ffmpeg(original);
    argv.insert(argv.end(), { "-ss", std::to_string(second), "-t", "0.5" });
    const auto in = safeInput(original);
    argv.insert(argv.end(), in.begin(), in.end());
    return argv;
}

// One frame of the second input as a JPEG, its sides expressions of the frame's size: they
// need no probe of the clip and compute what thumbnailSize() and previewSize() do.
void addPicture(std::vector<std::string>& argv, const std::string& width, const std::string& height,
    const char* quality, const std::filesystem::path& output)
{
    const auto even = [](const std::string& side) { return "max(2\\,trunc(" + side + "/2)*2)"; };
    argv.insert(argv.end(),
        { "-map", "1:v:0", "-frames:v", "1", "-vf", "scale=w=" + even(width) + ":h=" + even(height),
            "-q:v", quality, "-f", "image2", "-c:v", "mjpeg", "file:" + output.string() });
}

void addPictures(std::vector<std::string>& argv, const std::filesystem::path& thumbnail,
    const std::filesystem::path& preview)
{
    const std::string fit = "min(" + std::to_string(thumbnailBox.width) + "/iw\\,"
        + std::to_string(thumbnailBox.height) + "/ih)";
    addPicture(argv, "iw*" + fit, "ih*" + fit, "4", thumbnail);
    const std::string wide = std::to_string(previewWidth);
    addPicture(argv, wide, wide + "*ih/iw", "7", preview);
}

// Outputs: the MP4, the FLV, the thumbnail and the preview frame. One run copies the
// streams into both containers and takes both pictures.
std::vector<std::string> copyCommand(
    const std::filesystem::path& original, double second, const Paths& outputs)
{
    auto argv = playableInputs(original, second);
    argv.insert(argv.end(),
        { "-map", "0:v:0", "-map", "0:a:0?", "-sn", "-dn", "-c", "copy", "-movflags", "+faststart",
            "-f", "mp4", "file:" + outputs[0].string(), "-map", "0:v:0", "-map", "0:a:0?", "-c",
            "copy", "-f", "flv", "file:" + outputs[1].string() });
    addPictures(argv, outputs[2], outputs[3]);
    return argv;
}

// Outputs: the MP4, the thumbnail and the preview frame. The FLV follows from the MP4.
std::vector<std::string> encodeCommand(
    const std::filesystem::path& original, double second, const Paths& outputs)
{
    auto argv = playableInputs(original, second);
    argv.insert(argv.end(),
        { "-map", "0:v:0", "-map", "0:a:0?", "-sn", "-dn", "-c:v", "libx264", "-preset", "veryfast",
            "-crf", "23", "-pix_fmt", "yuv420p", "-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2", "-c:a",
            "aac", "-b:a", "128k", "-ac", "2", "-threads", "2", "-movflags", "+faststart", "-f",
            "mp4", "file:" + outputs[0].string() });
    addPictures(argv, outputs[1], outputs[2]);
    return argv;
}

std::vector<std::string> flvCommand(const std::filesystem::path& mp4, const Paths& outputs)
{
    auto argv = ffmpeg(mp4);
    argv.insert(argv.end(), { "-c", "copy", "-f", "flv", "file:" + outputs[0].string() });
    return argv;
}

// Small and quick rather than good: only browsers that cannot play the MP4 fetch it.
std::vector<std::string> webmCommand(const std::filesystem::path& mp4, const Paths& outputs)
{
    auto argv = ffmpeg(mp4);
    argv.insert(argv.end(),
        { "-map", "0:v:0", "-map", "0:a:0?", "-c:v", "libvpx", "-deadline", "realtime", "-cpu-used",
            "8", "-b:v", "800k", "-c:a", "libvorbis", "-threads", "2", "-f", "webm",
            "file:" + outputs[0].string() });
    return argv;
}

// One frame of the clip as a JPEG of the given size, where the playable outputs' run had
// none: the frame at its second may be missing from a clip of few frames a second.
std::vector<std::string> frameCommand(const Clip& clip, const std::filesystem::path& mp4,
    const Paths& outputs, Size size, const char* quality)
{
    std::vector<std::string> argv = { "ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y",
        "-ss", std::to_string(pictureSecond(clip.durationMs)) };
    const auto in = safeInput(mp4);
    argv.insert(argv.end(), in.begin(), in.end());
    argv.insert(argv.end(),
        { "-frames:v", "1", "-vf",
            "scale=" + std::to_string(size.width) + ":" + std::to_string(size.height), "-q:v",
            quality, "-f", "image2", "-c:v", "mjpeg", "file:" + outputs[0].string() });
    return argv;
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

// Runs one ffmpeg step; false when stopping cancelled it, throws with the reason when it
// fails.
bool run(const Command& command, const Paths& outputs, Clock::time_point deadline, int cancelFd,
    int niceness = 0)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const ProcessResult result
        = runProcess(command(outputs), left, cancelFd, { .niceness = niceness });
    if (result.end == ProcessResult::End::Cancelled)
        return false;
    if (!result.succeeded())
        throw std::runtime_error(reasonOf(result));
    return true;
}

// Temporary files for what one ffmpeg run writes; those not published go with it.
class Outputs
{
public:
    Outputs(const std::filesystem::path& directory, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            m_files.push_back(std::make_unique<TempFile>(directory));
    }

    [[nodiscard]] Paths paths() const
    {
        Paths paths;
        for (const auto& file : m_files)
            paths.push_back(file->path());
        return paths;
    }

    // Flushes them to disk, then publishes those ffmpeg wrote as the targets, in order; the
    // first `required` must be among them.
    void publish(MediaStore& files, const Paths& targets, std::size_t required)
    {
        for (std::size_t i = 0; i < m_files.size(); ++i) {
            if (!m_files[i]->finish())
                throw std::runtime_error("cannot flush " + targets[i].filename().string());
        }
        for (std::size_t i = 0; i < m_files.size(); ++i) {
            if (m_files[i]->size() > 0)
                files.publish(*m_files[i], targets[i]);
            else if (i < required)
                throw std::runtime_error("ffmpeg made no " + targets[i].filename().string());
        }
    }

private:
    std::vector<std::unique_ptr<TempFile>> m_files;
};

// Runs one ffmpeg step into temporary files, then publishes those it wrote as the targets;
// the first `required` must be among them. False when stopping cancelled it; throws with
// the reason when it fails.
bool produce(MediaStore& files, const Command& command, const Paths& targets, std::size_t required,
    Clock::time_point deadline, int cancelFd, int niceness = 0)
{
    Outputs outputs(files.tempDirectory(), targets.size());
    if (!run(command, outputs.paths(), deadline, cancelFd, niceness))
        return false;
    outputs.publish(files, targets, required);
    return true;
}

} // namespace

// The playable outputs of an upload made while it is still being checked, on the guess
// that it fits as it is and is long enough for the pictures' usual second.
struct Transcoder::HeadStart
{
    static constexpr std::int64_t guessedMs = 3000;

    HeadStart(MediaStore& files, const std::string& vid, std::chrono::seconds limit)
        : outputs(std::in_place, files.tempDirectory(), 4)
        , cancelFd(::eventfd(0, EFD_CLOEXEC))
        , started(Clock::now())
    {
        if (cancelFd < 0)
            throw std::system_error(errno, std::generic_category(), "eventfd");
        const auto original = files.original(vid);
        const auto command = copyCommand(original, pictureSecond(guessedMs), outputs->paths());
        made = std::async(std::launch::async,
            [command, limit, fd = cancelFd] { return runProcess(command, limit, fd); });
    }
    ~HeadStart()
    {
        cancel();
        if (made.valid())
            made.wait();
        ::close(cancelFd);
    }
    HeadStart(const HeadStart&) = delete;
    HeadStart& operator=(const HeadStart&) = delete;

    void cancel() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(cancelFd, &one, sizeof one);
    }
    // Whether its guess holds for the clip as probed.
    [[nodiscard]] static bool fits(const Clip& clip)
    {
        return clip.plan == "copy" && pictureSecond(clip.durationMs) == pictureSecond(guessedMs);
    }

    // Until they are published or dropped.
    std::optional<Outputs> outputs;
    int cancelFd;
    Clock::time_point started;
    std::future<ProcessResult> made;
};

Transcoder::Transcoder(
    ClipStore& clips, MediaStore& files, JobQueue& jobs, int workers, std::chrono::seconds limit)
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
    {
        const std::lock_guard lock(m_mutex);
        for (const auto& [vid, head] : m_heads)
            head->cancel();
    }
    for (Line* line : { &m_playable, &m_webm }) {
        line->wake.notify_all();
        for (auto& worker : line->workers)
            worker.join();
    }
    m_renewWake.notify_all();
    m_renewer.join();
    m_heads.clear();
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

void Transcoder::headStart(const std::string& vid)
{
    const std::lock_guard lock(m_mutex);
    // One whose job another instance took is never asked for; it has long ended by then.
    std::erase_if(m_heads,
        [this](const auto& entry) { return Clock::now() - entry.second->started > 2 * m_limit; });
    if (m_stopping || m_heads.size() >= m_playable.workers.size() || m_heads.contains(vid))
        return;
    // Its copy of the clip must not take the room the clip's record needs.
    const std::uint64_t size = m_files.originalSize(vid);
    if (size == 0 || m_files.scratchRoom() < 2 * size + minimumRoom)
        return;
    m_heads.emplace(vid, std::make_shared<HeadStart>(m_files, vid, m_limit));
}

void Transcoder::dropHeadStart(const std::string& vid)
{
    std::shared_ptr<HeadStart> head;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_heads.find(vid);
        if (found == m_heads.end())
            return;
        head = std::move(found->second);
        m_heads.erase(found);
    }
    // Stopped, and its files removed, outside the lock.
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
    m_files.remove(m_files.webm(vid));
    m_clips.markWebm(vid, false);
}

JobOutcome Transcoder::makePlayable(const std::string& vid)
{
    std::shared_ptr<HeadStart> head;
    {
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_heads.find(vid); found != m_heads.end())
            head = found->second;
    }
    // Taken once, whatever comes of this attempt: a later one makes the outputs anew.
    JobOutcome outcome = JobOutcome::Failed;
    try {
        outcome = makePlayable(vid, head.get());
    } catch (...) {
        if (head)
            dropHeadStart(vid);
        throw;
    }
    if (head)
        dropHeadStart(vid);
    return outcome;
}

JobOutcome Transcoder::makePlayable(const std::string& vid, HeadStart* head)
{
    const auto clip = m_clips.byVideo(vid);
    if (!clip || clip->state != "pending")
        return JobOutcome::Done;
    const auto started = Clock::now();
    const auto deadline = started + m_limit;
    try {
        if (!publishHeadStart(head, *clip) && !makeOutputs(*clip, deadline))
            return JobOutcome::Cancelled; // still pending, made again by the next claim
        // The frame at the pictures' second may be missing from a clip of few frames a
        // second; the thumbnail then comes from the first frame after it.
        if (!m_files.open(m_files.thumbnail(vid))
            && !produce(
                m_files,
                [&](const Paths& out) {
                    return frameCommand(*clip, m_files.mp4(vid), out,
                        thumbnailSize(clip->width, clip->height), "4");
                },
                { m_files.thumbnail(vid) }, 1, deadline, m_cancelFd))
            return JobOutcome::Cancelled;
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
        "transcode " + vid + " ready plan=" + clip->plan + (head ? " head-start" : "")
            + " ms=" + std::to_string(took.count()));
    // markReady() added the WebM job.
    wake(m_webm);
    return JobOutcome::Done;
}

bool Transcoder::publishHeadStart(HeadStart* head, const Clip& clip)
{
    if (!head)
        return false;
    // What it made and did not publish goes before anything else is made: on a full disk
    // the usual way, and the record's update, need the room.
    struct Drop
    {
        HeadStart& head;
        ~Drop() { head.outputs.reset(); }
    } drop { *head };
    if (!HeadStart::fits(clip)) {
        head->cancel();
        head->made.wait();
        return false;
    }
    // On a failure the usual way runs, and says why.
    if (!head->made.get().succeeded())
        return false;
    const auto& vid = clip.vid;
    head->outputs->publish(m_files,
        { m_files.mp4(vid), m_files.flv(vid), m_files.thumbnail(vid), m_files.preview(vid) }, 2);
    return true;
}

bool Transcoder::makeOutputs(const Clip& clip, Clock::time_point deadline)
{
    const auto& vid = clip.vid;
    const auto original = m_files.original(vid);
    const auto mp4 = m_files.mp4(vid);
    const double second = pictureSecond(clip.durationMs);
    if (clip.plan == "copy") {
        return produce(
            m_files, [&](const Paths& out) { return copyCommand(original, second, out); },
            { mp4, m_files.flv(vid), m_files.thumbnail(vid), m_files.preview(vid) }, 2, deadline,
            m_cancelFd);
    }
    return produce(
               m_files, [&](const Paths& out) { return encodeCommand(original, second, out); },
               { mp4, m_files.thumbnail(vid), m_files.preview(vid) }, 1, deadline, m_cancelFd)
        && produce(
            m_files, [&](const Paths& out) { return flvCommand(mp4, out); }, { m_files.flv(vid) },
            1, deadline, m_cancelFd);
}

JobOutcome Transcoder::makeExtras(const std::string& vid)
{
    const auto clip = m_clips.byVideo(vid);
    if (!clip || clip->state != "ready" || clip->webm != "waiting")
        return JobOutcome::Done;
    const auto mp4 = m_files.mp4(vid);
    // The preview, where the playable outputs' run had no frame for it; link previews and the
    // page's poster use the thumbnail until it is there.
    if (!m_files.open(m_files.preview(vid))) {
        try {
            if (!produce(
                    m_files,
                    [&](const Paths& out) {
                        return frameCommand(
                            *clip, mp4, out, previewSize(clip->width, clip->height), "7");
                    },
                    { m_files.preview(vid) }, 1, Clock::now() + m_limit, m_cancelFd))
                return JobOutcome::Cancelled;
        } catch (const std::exception& error) {
            logLine(LogLevel::Warning, LogCategory::Media,
                "preview " + vid + " failed: " + error.what());
        }
    }
    bool made = false;
    try {
        if (!produce(
                m_files, [&](const Paths& out) { return webmCommand(mp4, out); },
                { m_files.webm(vid) }, 1, Clock::now() + m_limit, m_cancelFd, webmNiceness))
            return JobOutcome::Cancelled;
        made = true;
    } catch (const std::exception& error) {
        logLine(LogLevel::Warning, LogCategory::Media, "webm " + vid + " failed: " + error.what());
    }
    if (!m_clips.markWebm(vid, made)) {
        // Deleted while they were being made.
        m_files.remove(m_files.webm(vid));
        m_files.remove(m_files.preview(vid));
    }
    return JobOutcome::Done;
}

} // namespace pelumo
