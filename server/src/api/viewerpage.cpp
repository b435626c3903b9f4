// The viewer page of one clip and its oEmbed answer: what a link's recipient sees, and what
// chat apps show of the link.

#include "api/website.h"
#include "front/forms.h"
#include "media/mediastore.h"
#include "media/probe.h"
#include "store/clipstore.h"
#include "support/pacifictime.h"
#include "support/validation.h"

#include <algorithm>
#include <ctime>

namespace pelumo {
namespace {

// Browsers size the box before the clip loads: as wide as the page allows, at most so
// tall that the line beneath stays on a desktop's screen.
std::string boxStyle(const Clip& clip)
{
    const std::string w = std::to_string(clip.width);
    const std::string h = std::to_string(clip.height);
    // The width carries the height limit, as the ratio ties the two: for a 640 by 480 clip in a
    // window 1000 pixels tall, 700 * 640 / 480 gives at most 933 wide, and so 700 tall.
    return "aspect-ratio:" + w + "/" + h + ";width:min(100%,calc(70vh*" + w + "/" + h + "))";
}

std::string isoTime(std::int64_t unixSeconds)
{
    // Broken down as UTC, which the Z at the end of the text promises; 0 gives
    // 1970-01-01T00:00:00Z.
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    std::tm utc {};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Gives the text as a JSON string with its quotes. Bytes from 0x80 up pass unchanged, so UTF-8
// stays UTF-8.
std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Compared as unsigned: where char is signed, the bytes of a UTF-8 letter would be
        // negative and count as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
            // Markup characters too, so the answer is safe to inline anywhere.
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Escapes the content itself, so callers pass plain text; text escaped beforehand would be escaped
// twice. The kind and name go in as they are and must be fixed words.
std::string meta(const char* kind, const char* name, const std::string& content)
{
    return std::string("<meta ") + kind + "=\"" + name + "\" content=\"" + htmlEscape(content)
        + "\">";
}

std::string seconds(std::int64_t ms)
{
    // Rounded to the nearest second but never below one: 1499 ms is "1 second", 1500 ms is "2
    // seconds", and 200 ms is still "1 second".
    const std::int64_t s = std::max<std::int64_t>(1, (ms + 500) / 1000);
    return std::to_string(s) + (s == 1 ? " second" : " seconds");
}

// The clip's size fitted into what an embedding page allows (0: no limit), at most 640 wide.
Size embedSize(const Clip& clip, int maxWidth, int maxHeight)
{
    // The smallest scale wins and none exceeds 1, so a clip is never enlarged. 1280 by 720 starts
    // at 0.5, or 640 by 360; a maxHeight of 180 lowers that to 0.25, or 320 by 180.
    double scale = std::min(1.0, 640.0 / clip.width);
    if (maxWidth > 0)
        scale = std::min(scale, static_cast<double>(maxWidth) / clip.width);
    if (maxHeight > 0)
        scale = std::min(scale, static_cast<double>(maxHeight) / clip.height);
    // Both sides are cut to whole pixels, and a very narrow clip keeps at least one.
    return { std::max(1, static_cast<int>(clip.width * scale)),
        std::max(1, static_cast<int>(clip.height * scale)) };
}

int positiveParam(const http::Request& req, const char* name)
{
    const auto value = singleParam(req, name);
    const auto parsed = value ? parseId(*value) : std::nullopt;
    // An absent or unreadable value becomes 0, which embedSize() takes as no limit; a large one is
    // capped, so 25000 becomes 10000.
    return parsed ? static_cast<int>(std::min<std::int32_t>(*parsed, 10000)) : 0;
}

} // namespace

// Picks the picture that stands for the clip in both the viewer page and the oEmbed answer. The
// size returned must belong to the same file as the address, since both are published together.
Website::Picture Website::previewOf(const Clip& clip) const
{
    // Clips made before previews were have only their thumbnail.
    if (!m_files.open(m_files.preview(clip.vid))) {
        // Thumbnails are addressed by record id, previews by video id.
        const Size size = thumbnailSize(clip.width, clip.height);
        return { mediaUrl("thumbs/" + std::to_string(clip.recid) + ".jpg"), size.width,
            size.height };
    }
    const Size size = previewSize(clip.width, clip.height);
    return { mediaUrl("previews/" + clip.vid + ".jpg"), size.width, size.height };
}

void Website::viewer(const http::Request& req, http::Response& res)
{
    const auto vid = singleParam(req, "v");
    // The id's form is checked before the store is asked; a missing, malformed or unknown id ends
    // in the same answer.
    const auto found = vid && isVideoId(*vid) ? m_clips.byVideo(*vid) : std::nullopt;
    if (!found) {
        sendNotFound(res);
        return;
    }
    const Clip& clip = *found;
    // For markup put together by hand below. The titles, the description and the meta() calls
    // start from the plain clip.sender instead.
    const std::string sender = htmlEscape(clip.sender);
    const std::string heading = "<h1>A video message from " + sender + "</h1>";
    if (clip.state == "pending") {
        // The refresh asks for the page again every 3 seconds, and no-store makes each reload show
        // the clip's current state instead of a kept copy.
        sendPage(res,
            { .title = "Video message from " + clip.sender + " - Pelumo",
                .description = "This video message is still being prepared.",
                .head = "<meta http-equiv=\"refresh\" content=\"3\">",
                .main = heading
                    + "<p role=\"status\">This message is still being prepared. This page "
                      "reloads by itself until it is ready.</p>",
                .cacheControl = "no-store" });
        return;
    }
    if (clip.state != "ready") {
        // Without a refresh this page stays as it is; no-cache makes a browser ask again before it
        // reuses its copy.
        sendPage(res,
            { .title = "Video message from " + clip.sender + " - Pelumo",
                .description = "This video message could not be made playable.",
                .main = heading + "<p>This message could not be made playable.</p>",
                .cacheControl = "no-cache" });
        return;
    }

    const std::string url = viewerUrl(clip.vid);
    const std::string title = "Video message from " + clip.sender;
    const std::string when = pacificDisplayTime(clip.created) + " PT";
    const std::string description = clip.sender + " sent you a video message on Pelumo ("
        + seconds(clip.durationMs) + ", " + when + ").";
    const Picture preview = previewOf(clip);
    const std::string mp4 = mediaUrl(clip.vid + ".mp4");
    // The oEmbed link needs two layers: the page's address is percent-encoded to be one query
    // value, then the whole link is escaped for the attribute. The canonical link and og:url name
    // the same address, whatever else the request carried.
    std::string head = "<link rel=\"canonical\" href=\"" + htmlEscape(url) + "\">"
        + "<link rel=\"alternate\" type=\"application/json+oembed\" href=\""
        + htmlEscape(m_links.site + "/oembed?format=json&url=" + percentEncode(url)) + "\" title=\""
        + htmlEscape(title) + "\">" + meta("property", "og:site_name", "Pelumo")
        + meta("property", "og:type", "video.other") + meta("property", "og:title", title)
        + meta("property", "og:description", description) + meta("property", "og:url", url)
        + meta("property", "og:image", preview.url)
        + meta("property", "og:image:type", "image/jpeg")
        + meta("property", "og:image:width", std::to_string(preview.width))
        + meta("property", "og:image:height", std::to_string(preview.height))
        + meta("property", "og:image:alt", "A frame of the video message from " + clip.sender)
        + meta("property", "og:video", mp4) + meta("property", "og:video:type", "video/mp4")
        + meta("property", "og:video:width", std::to_string(clip.width))
        + meta("property", "og:video:height", std::to_string(clip.height))
        + meta("name", "twitter:card", "summary_large_image") + meta("name", "twitter:title", title)
        + meta("name", "twitter:description", description)
        + meta("name", "twitter:image", preview.url)
        + meta("name", "twitter:image:alt", "A frame of the video message from " + clip.sender);

    // The browser's controls are switched on by the script once the first frame is on
    // screen: built with the page, they hold that frame back.
    std::string main = heading + "<video id=\"player\" class=\"clip\" data-vid=\"" + clip.vid
        + "\" playsinline muted autoplay preload=\"auto\" width=\"" + std::to_string(clip.width)
        + "\" height=\"" + std::to_string(clip.height) + "\" style=\"" + boxStyle(clip)
        + "\" poster=\"" + htmlEscape(preview.url) + "\" aria-label=\"Video message from " + sender
        + "\"><source src=\"" + htmlEscape(mp4) + "\" type=\"video/mp4\">";
    // The second source is made after the clip is ready; until then the MP4 plays alone.
    if (clip.webm == "made")
        main += "<source src=\"" + htmlEscape(mediaUrl(clip.vid + ".webm"))
            + "\" type=\"video/webm\">";
    // The script switches the controls on, so a browser without scripts gets a plain link to the
    // MP4 instead. The time element holds UTC for programs, while its visible text is Pacific
    // time.
    main += "</video><noscript><p><a href=\"" + htmlEscape(mp4)
        + "\">Open the video on its own</a> for its sound and controls.</p></noscript>"
        + "<p class=\"meta\">Sent by " + sender + " on <time datetime=\"" + isoTime(clip.created)
        + "\">" + htmlEscape(when) + "</time> &middot; " + std::to_string(clip.views)
        + (clip.views == 1 ? " view" : " views")
        + "</p><script src=\"/s/player.js\" async></script>";
    // A short life: a deleted clip's page must not outlive it for long.
    sendPage(res,
        { .title = title + " - Pelumo",
            .description = description,
            .head = head,
            .main = main,
            .indexed = clip.isPublic,
            .cacheControl = "max-age=60" });
}

void Website::oembed(const http::Request& req, http::Response& res)
{
    // Set before the checks, so refusals carry the same short lifetime as answers.
    res.set_header("Cache-Control", "max-age=60");
    const std::string format = singleParam(req, "format").value_or("json");
    if (format != "json") {
        sendText(res, 501, "only json");
        return;
    }
    // Only addresses of this site's viewer page are answered. What follows the prefix is taken
    // whole as the id, so a further parameter such as "&t=5" would become part of it and not be
    // cut off.
    const std::string prefix = m_links.viewerPage() + "?v=";
    const std::string url = singleParam(req, "url").value_or("");
    const std::string vid = url.starts_with(prefix) ? url.substr(prefix.size()) : "";
    const auto clip = isVideoId(vid) ? m_clips.byVideo(vid) : std::nullopt;
    // A clip still pending or failed is answered like an unknown one, as there is nothing to play
    // yet.
    if (!clip || clip->state != "ready") {
        sendText(res, 404, "not found");
        return;
    }
    // A limit the request leaves out comes back as 0 and does not shrink the player.
    const Size size
        = embedSize(*clip, positiveParam(req, "maxwidth"), positiveParam(req, "maxheight"));
    const Picture preview = previewOf(*clip);
    // This player has its controls from the start, because the script that adds them on the viewer
    // page is not part of the embedded markup.
    const std::string html = "<video controls playsinline preload=\"metadata\" width=\""
        + std::to_string(size.width) + "\" height=\"" + std::to_string(size.height) + "\" poster=\""
        + htmlEscape(preview.url) + "\" src=\"" + htmlEscape(mediaUrl(clip->vid + ".mp4"))
        + "\"></video>";
    // Texts go through jsonString(), numbers stand bare. The html value is thus escaped twice, for
    // its own attributes and then as JSON; leaving out the second step would let its quotes end
    // the string. The cache_age repeats the 60 seconds of the header.
    const std::string body = "{\"version\":\"1.0\",\"type\":\"video\",\"provider_name\":\"Pelumo\","
                             "\"provider_url\":"
        + jsonString(m_links.site + "/")
        + ",\"title\":" + jsonString("Video message from " + clip->sender)
        + ",\"author_name\":" + jsonString(clip->sender) + ",\"html\":" + jsonString(html)
        + ",\"width\":" + std::to_string(size.width) + ",\"height\":" + std::to_string(size.height)
        + ",\"thumbnail_url\":" + jsonString(preview.url)
        + ",\"thumbnail_width\":" + std::to_string(preview.width)
        + ",\"thumbnail_height\":" + std::to_string(preview.height) + ",\"cache_age\":60}";
    res.set_content(body, "application/json");
}

} // namespace pelumo
