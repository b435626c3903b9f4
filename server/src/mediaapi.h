#pragma once

#include <httplib.h>

namespace pelumo {

class ClipStore;
class MediaFiles;

// Thumbnails, FLV clips and viewer-page MP4s. Files are streamed from disk in small pieces
// (honouring Range), never read whole into memory, and only for clips that are ready.
class MediaApi
{
public:
    MediaApi(ClipStore& clips, MediaFiles& files);

    void thumbnail(const httplib::Request& req, httplib::Response& res);
    void flv(const httplib::Request& req, httplib::Response& res);
    void mp4(const httplib::Request& req, httplib::Response& res);

private:
    ClipStore& m_clips;
    MediaFiles& m_files;
};

} // namespace pelumo
