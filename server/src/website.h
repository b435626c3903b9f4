#pragma once

#include "http.h"
#include "links.h"

namespace pelumo {

class ClipStore;

// The web site on the service port: home page with the latest public messages, terms and
// privacy ("/?p=3"), password help ("/?p=4") and the viewer page "/s/?v=<video id>", which
// counts each view and records a delivery notice at the first view when the sender asked.
class Website
{
public:
    Website(ClipStore& clips, const Links& links);

    void page(const http::Request& req, http::Response& res);
    void viewer(const http::Request& req, http::Response& res);
    // The viewer page's own script: starts the video muted and reports the player's
    // state as data-player on the root element ("playing", "ended" or "error").
    void playerScript(http::Response& res) const;

private:
    void sendPage(
        http::Response& res, int status, const std::string& title, const std::string& body) const;

    ClipStore& m_clips;
    Links m_links;
};

} // namespace pelumo
