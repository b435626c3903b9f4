#pragma once

#include "store/jobqueue.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelumo {

class ClipStore;
class MediaStore;
struct Clip;

// Bounded pools of workers. The first turns each uploaded original into the FLV the app
// streams, the fast-start MP4 of the viewer page, the JPEG thumbnail and the large preview
// frame of link previews and the viewer page's poster, in one ffmpeg run where the clip is
// copied as it is, then marks the clip ready; a clip that cannot be made is marked failed
// and its files go. One worker then adds, at low priority, the page's WebM for browsers
// without H.264. An upload's run may start while the upload is still being checked (a head
// start); its job then takes what it made. The work comes from the job rows of the database, which
// this instance and any other claim in turn; a lease is renewed while its work runs. Stopping kills
// running ffmpeg processes and gives their jobs back.
class Transcoder
{
public:
    Transcoder(ClipStore& clips, MediaStore& files, JobQueue& jobs, int workers,
        std::chrono::seconds limit);
    ~Transcoder();
    Transcoder(const Transcoder&) = delete;
    Transcoder& operator=(const Transcoder&) = delete;

    // Adds the job of a clip found waiting at start, unless it is there, and wakes a worker
    // of this instance for it.
    void resume(JobKind kind, const std::string& vid);
    // Wakes a worker for the job the clip's record came with.
    void uploaded();
    // Starts the run of an upload placed as the clip's original, on the guess that it is a
    // clip to copy as it is, unless as many are under way as there are workers. The clip's
    // job takes what it made where the guess holds.
    void headStart(const std::string& vid);
    // The upload was refused: its head start, if any, stops and its files go.
    void dropHeadStart(const std::string& vid);
    // The fd that becomes readable once stopping has begun.
    [[nodiscard]] int cancelFd() const { return m_cancelFd; }

private:
    // The workers of one kind of job.
    struct Line
    {
        JobKind kind;
        std::condition_variable wake;
        bool nudged = false;
        std::vector<std::thread> workers;
    };
    using Job = JobOutcome (Transcoder::*)(const std::string&);
    using Clock = std::chrono::steady_clock;
    struct HeadStart;

    void start(Line& line, int workers, Job job);
    void wake(Line& line);
    void work(Line& line, Job job);
    void runClaimed(Line& line, Job job, const ClaimedJob& claimed);
    void renewLeases();
    void giveUp(JobKind kind, const std::string& vid);
    JobOutcome makePlayable(const std::string& vid);
    JobOutcome makePlayable(const std::string& vid, HeadStart* head);
    // Publishes what the head start made, if it holds for the clip; false otherwise.
    bool publishHeadStart(HeadStart* head, const Clip& clip);
    // Makes and publishes the playable outputs; false when stopping cancelled them.
    bool makeOutputs(const Clip& clip, Clock::time_point deadline);
    // The slower outputs, made after the clip is ready: the WebM, and the preview frame if
    // the playable outputs' run made none.
    JobOutcome makeExtras(const std::string& vid);

    ClipStore& m_clips;
    MediaStore& m_files;
    JobQueue& m_jobs;
    std::chrono::seconds m_limit;
    // How often an idle worker looks for jobs other instances added or left behind.
    std::chrono::milliseconds m_poll;
    int m_cancelFd;
    std::mutex m_mutex;
    bool m_stopping = false;
    Line m_playable { JobKind::Playable, {}, false, {} };
    Line m_webm { JobKind::Webm, {}, false, {} };
    std::map<std::string, std::shared_ptr<HeadStart>> m_heads;
    std::condition_variable m_renewWake;
    std::thread m_renewer;
};

} // namespace pelumo
