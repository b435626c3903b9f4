#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace pelumo {

class ClipStore;
class MediaFiles;

// Bounded pools of workers. The first turns each uploaded original into the FLV the app
// streams, the fast-start MP4 of the viewer page and the JPEG thumbnail, publishing each as
// it is done, then marks the clip ready; a clip that cannot be made is marked failed and
// its files go. One low-priority worker then adds the viewer page's WebM, for browsers
// without H.264. Stopping kills running ffmpeg processes; their work runs again at start.
class Transcoder
{
public:
    Transcoder(ClipStore& clips, MediaFiles& files, int workers, std::chrono::seconds limit);
    ~Transcoder();
    Transcoder(const Transcoder&) = delete;
    Transcoder& operator=(const Transcoder&) = delete;

    void enqueue(const std::string& vid);
    void enqueueWebm(const std::string& vid);
    // The fd that becomes readable once stopping has begun.
    [[nodiscard]] int cancelFd() const { return m_cancelFd; }

private:
    // A queue of video ids, each in it at most once, and its workers.
    struct Line
    {
        std::condition_variable wake;
        std::deque<std::string> queue;
        std::set<std::string> queued;
        std::vector<std::thread> workers;
    };
    using Job = void (Transcoder::*)(const std::string&);

    void start(Line& line, int workers, Job job);
    void add(Line& line, const std::string& vid);
    void work(Line& line, Job job);
    void makePlayable(const std::string& vid);
    void makeWebm(const std::string& vid);

    ClipStore& m_clips;
    MediaFiles& m_files;
    std::chrono::seconds m_limit;
    int m_cancelFd;
    std::mutex m_mutex;
    bool m_stopping = false;
    Line m_playable;
    Line m_webm;
};

} // namespace pelumo
