#pragma once

#include <filesystem>
#include <httplib.h>
#include <optional>
#include <string>

namespace pelumo {

class ClipStore;
class MediaFiles;
struct Clip;

// Thumbnails, link-preview frames, FLV clips and viewer-page MP4s and WebMs. Files are streamed
// from disk in small pieces (honouring Range), never read whole into memory, and only for clips
// that are ready.
class MediaApi
{
public:
    MediaApi(ClipStore& clips, MediaFiles& files);

    void thumbnail(const httplib::Request& req, httplib::Response& res);
    void flv(const httplib::Request& req, httplib::Response& res);
    void mp4(const httplib::Request& req, httplib::Response& res);
    void webm(const httplib::Request& req, httplib::Response& res);
    void preview(const httplib::Request& req, httplib::Response& res);

private:
    using FileOf = std::filesystem::path (MediaFiles::*)(const std::string&) const;
    void serve(const httplib::Request& req, httplib::Response& res, const std::optional<Clip>& clip,
        FileOf fileOf, const char* type);

    ClipStore& m_clips;
    MediaFiles& m_files;
};

} // namespace pelumo
