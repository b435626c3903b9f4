#pragma once

#include "api/links.h"
#include "front/http.h"

#include <string>

namespace pelumo {

class ClipStore;
class MediaStore;
struct Clip;

// The web site on the service port: home page with the latest public messages, terms and
// privacy ("/?p=3"), password help ("/?p=4"), the viewer page "/s/?v=<video id>" with its
// link-preview tags and oEmbed answer, and the viewer page's reports of plays, which count
// a clip's views.
class Website
{
public:
    Website(ClipStore& clips, MediaStore& files, const Links& links);

    void page(const http::Request& req, http::Response& res);
    void viewer(const http::Request& req, http::Response& res);
    // "/oembed?url=<viewer page>": the clip as an embeddable video, in JSON.
    void oembed(const http::Request& req, http::Response& res);
    // POST "/s/view", v=<video id>&viewer=<the browser's id>: the page saw the clip play.
    void reportView(const http::Request& req, http::Response& res);

    // The viewer page's own script: reports the clip's first play, and keeps the player's
    // state as data-player on the root element ("playing", "ended" or "error").
    void playerScript(http::Response& res) const;
    void favicon(http::Response& res) const;
    void robots(http::Response& res) const;

private:
    // An HTML page in the site's frame.
    struct Page
    {
        int status = 200;
        std::string title {};
        std::string description {};
        // Extra elements of the head: link-preview tags, a refresh.
        std::string head {};
        std::string main {};
        // Pages that search engines may list: the site's own and public clips.
        bool indexed = false;
        // How long browsers may keep it.
        const char* cacheControl = "no-cache";
    };
    void sendPage(http::Response& res, const Page& page) const;
    void sendNotFound(http::Response& res) const;
    [[nodiscard]] std::string viewerUrl(const std::string& vid) const;
    // The large frame of a clip (link previews, poster): its address, width and height.
    struct Picture
    {
        std::string url;
        int width = 0;
        int height = 0;
    };
    [[nodiscard]] Picture previewOf(const Clip& clip) const;
    [[nodiscard]] std::string mediaUrl(const std::string& file) const;

    ClipStore& m_clips;
    MediaStore& m_files;
    Links m_links;
};

} // namespace pelumo
