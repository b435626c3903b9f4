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

// A bounded pool of workers that turns each uploaded original into the FLV the app streams,
// the fast-start MP4 of the viewer page and the JPEG thumbnail, then marks the clip ready.
// Stopping kills running ffmpeg processes; their clips stay pending and run again at start.
class Transcoder
{
public:
    Transcoder(ClipStore& clips, MediaFiles& files, int workers, std::chrono::seconds limit);
    ~Transcoder();
    Transcoder(const Transcoder&) = delete;
    Transcoder& operator=(const Transcoder&) = delete;

    void enqueue(const std::string& vid);
    // The fd that becomes readable once stopping has begun.
    [[nodiscard]] int cancelFd() const { return m_cancelFd; }

private:
    void work();
    void transcode(const std::string& vid);

    ClipStore& m_clips;
    MediaFiles& m_files;
    std::chrono::seconds m_limit;
    int m_cancelFd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_queue;
    std::set<std::string> m_queued;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace pelumo
