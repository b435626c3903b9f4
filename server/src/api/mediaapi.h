#pragma once

#include "front/http.h"

#include <filesystem>
#include <optional>
#include <string>

namespace pelumo {

class ClipStore;
class MediaStore;
struct Clip;

// Thumbnails, link-preview frames, FLV clips and viewer-page MP4s and WebMs. Files are streamed
// from disk in small pieces (honouring Range), never read whole into memory, and only for clips
// that are ready.
class MediaApi
{
public:
    MediaApi(ClipStore& clips, MediaStore& files);

    void thumbnail(const http::Request& req, http::Response& res);
    void flv(const http::Request& req, http::Response& res);
    void mp4(const http::Request& req, http::Response& res);
    void webm(const http::Request& req, http::Response& res);
    void preview(const http::Request& req, http::Response& res);

private:
    using FileOf = std::filesystem::path (MediaStore::*)(const std::string&) const;
    void serve(const http::Request& req, http::Response& res, const std::optional<Clip>& clip,
        FileOf fileOf, const char* type);

    ClipStore& m_clips;
    MediaStore& m_files;
};

} // namespace pelumo
