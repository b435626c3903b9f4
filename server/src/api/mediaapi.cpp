#include "api/mediaapi.h"

#include "front/forms.h"
#include "media/mediastore.h"
#include "store/clipstore.h"
#include "support/validation.h"

#include <cstdio>
#include <ctime>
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
        if (first >= 0 ? static_cast<std::size_t>(first) >= size : last <= 0)
            return false;
        if (first >= 0 && last >= 0 && last < first)
            return false;
    }
    return true;
}

std::string httpDate(std::time_t moment)
{
    std::tm utc {};
    ::gmtime_r(&moment, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

std::optional<std::time_t> parseHttpDate(const std::string& text)
{
    std::tm utc {};
    const char* end = ::strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &utc);
    if (!end || *end != '\0')
        return std::nullopt;
    return ::timegm(&utc);
}

// Whether the client's copy is this version: If-None-Match when it sends one, else
// If-Modified-Since.
bool clientHasIt(const http::Request& req, const std::string& etag, std::time_t modified)
{
    if (req.has_header("If-None-Match")) {
        const std::string tags = req.get_header_value("If-None-Match");
        if (tags == "*")
            return true;
        // A weak tag (W/"…") names the same bytes here: either is enough to skip a body.
        return tags.find(etag) != std::string::npos;
    }
    if (!req.has_header("If-Modified-Since"))
        return false;
    const auto since = parseHttpDate(req.get_header_value("If-Modified-Since"));
    return since && modified <= *since;
}

// Streams a published file as the response body; 404 when there is none. Its name is never
// reused for other bytes (ids are not reused, and an output is published once), so clients
// and caches keep it for a year.
void serveFile(const http::Request& req, http::Response& res,
    std::shared_ptr<const PublishedFile> open, const char* type)
{
    if (!open) {
        notFound(res);
        return;
    }
    const auto size = static_cast<std::size_t>(open->size());
    const auto modified = static_cast<std::time_t>(open->modifiedNs() / 1000000000);
    char tag[48];
    std::snprintf(
        tag, sizeof tag, "\"%zx-%llx\"", size, static_cast<unsigned long long>(open->modifiedNs()));
    const std::string etag = tag;
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", httpDate(modified));
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    res.set_header("Accept-Ranges", "bytes");
    if (clientHasIt(req, etag, modified)) {
        res.status = 304;
        return;
    }
    if (!rangesFit(req, size)) {
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        sendText(res, 416, "range not satisfiable");
        return;
    }
    res.set_content_provider(
        size, type, [open](std::size_t offset, std::size_t length, http::DataSink& sink) {
            char buffer[64 * 1024];
            const ssize_t got = open->read(offset, buffer, std::min(length, sizeof buffer));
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

MediaApi::MediaApi(ClipStore& clips, MediaStore& files)
    : m_clips(clips)
    , m_files(files)
{ }

void MediaApi::thumbnail(const http::Request& req, http::Response& res)
{
    const auto recid = parseId(req.matches[1].str());
    serve(req, res, readyClip(recid ? m_clips.byRecord(*recid) : std::nullopt),
        &MediaStore::thumbnail, "image/jpeg");
}

void MediaApi::flv(const http::Request& req, http::Response& res)
{
    serve(req, res, readyClip(m_clips.byVideo(req.matches[1].str())), &MediaStore::flv,
        "video/x-flv");
}

void MediaApi::mp4(const http::Request& req, http::Response& res)
{
    serve(
        req, res, readyClip(m_clips.byVideo(req.matches[1].str())), &MediaStore::mp4, "video/mp4");
}

void MediaApi::preview(const http::Request& req, http::Response& res)
{
    serve(req, res, readyClip(m_clips.byVideo(req.matches[1].str())), &MediaStore::preview,
        "image/jpeg");
}

void MediaApi::webm(const http::Request& req, http::Response& res)
{
    // Served once its record says so: a page that saw it served lists it, too.
    auto clip = readyClip(m_clips.byVideo(req.matches[1].str()));
    if (clip && clip->webm != "made")
        clip.reset();
    serve(req, res, clip, &MediaStore::webm, "video/webm");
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
