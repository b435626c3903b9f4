/*
 * Answers requests for a clip's published files. The handlers look the clip up by record id or
 * video name, keep it only when it is ready, and pass it to serve() with the MediaFiles member
 * that builds the path. From there serveFile() checks the requested ranges and gives the HTTP
 * library a callback that reads the open file piece by piece. A missing clip and a missing file
 * give the same 404.
 */
#include "mediaapi.h"

#include "clipstore.h"
#include "forms.h"
#include "mediafiles.h"
#include "validation.h"

#include <memory>

namespace pelumo {
namespace {

void notFound(http::Response& res)
{
    sendText(res, 404, "not found");
}

// Ranges that start past the end cannot be served; the library would send a short body.
bool rangesFit(const http::Request& req, std::size_t size)
{
    for (const auto& [first, last] : req.ranges) {
        // A negative first marks a suffix range, where last is the number of closing bytes wanted.
        // With size 1000, a first of 999 fits, 1000 does not, and a suffix of 0 bytes is refused.
        if (first >= 0 ? static_cast<std::size_t>(first) >= size : last <= 0)
            return false;
        if (first >= 0 && last >= 0 && last < first)
            return false;
    }
    return true;
}

// Streams a published file as the response body; 404 when there is none.
void serveFile(const http::Request& req, http::Response& res,
    std::shared_ptr<const PublishedFile> open, const char* type)
{
    if (!open) {
        notFound(res);
        return;
    }
    const auto size = static_cast<std::size_t>(open->size());
    if (!rangesFit(req, size)) {
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        sendText(res, 416, "range not satisfiable");
        return;
    }
    res.set_header("Accept-Ranges", "bytes");
    res.set_header("Cache-Control", "private, max-age=60");
    // The library calls this after the handler has returned, so the captured shared_ptr keeps the
    // file open until the response is done. One call sends at most 64 KiB: a 150000-byte file
    // takes at least three.
    res.set_content_provider(
        size, type, [open](std::size_t offset, std::size_t length, http::DataSink& sink) {
            char buffer[64 * 1024];
            const ssize_t got = open->read(offset, buffer, std::min(length, sizeof buffer));
            // Ends the transfer when the file yields no more data, instead of looping without
            // progress.
            if (got <= 0)
                return false;
            return sink.write(buffer, static_cast<std::size_t>(got));
        });
}

// The ready clip a media path names, if any.
std::optional<Clip> readyClip(const std::optional<Clip>& clip)
{
    if (!clip || clip->state != "ready")
        return std::nullopt;
    return clip;
}

} // namespace

MediaApi::MediaApi(ClipStore& clips, MediaFiles& files)
    : m_clips(clips)
    , m_files(files)
{ }

void MediaApi::thumbnail(const http::Request& req, http::Response& res)
{
    const auto recid = parseId(req.matches[1].str());
    serve(req, res, readyClip(recid ? m_clips.byRecord(*recid) : std::nullopt),
        &MediaFiles::thumbnail, "image/jpeg");
}

void MediaApi::flv(const http::Request& req, http::Response& res)
{
    serve(req, res, readyClip(m_clips.byVideo(req.matches[1].str())), &MediaFiles::flv,
        "video/x-flv");
}

void MediaApi::mp4(const http::Request& req, http::Response& res)
{
    serve(
        req, res, readyClip(m_clips.byVideo(req.matches[1].str())), &MediaFiles::mp4, "video/mp4");
}

void MediaApi::webm(const http::Request& req, http::Response& res)
{
    // Served once its record says so: a page that saw it served lists it, too.
    auto clip = readyClip(m_clips.byVideo(req.matches[1].str()));
    if (clip && clip->webm != "made")
        clip.reset();
    serve(req, res, clip, &MediaFiles::webm, "video/webm");
}

void MediaApi::serve(const http::Request& req, http::Response& res, const std::optional<Clip>& clip,
    FileOf fileOf, const char* type)
{
    if (clip)
        serveFile(req, res, m_files.open((m_files.*fileOf)(clip->vid)), type);
    else
        notFound(res);
}

} // namespace pelumo
