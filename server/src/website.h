#pragma once

#include "links.h"

#include <httplib.h>

namespace pelumo {

class ClipStore;

// The web site on the service port: home page with the latest public messages, terms and
// privacy ("/?p=3"), password help ("/?p=4") and the viewer page "/s/?v=<video id>", which
// counts each view and records a delivery notice at the first view when the sender asked.
class Website
{
public:
    Website(ClipStore& clips, const Links& links);

    void page(const httplib::Request& req, httplib::Response& res);
    void viewer(const httplib::Request& req, httplib::Response& res);
    // The viewer page's own script: starts the video muted and reports the player's
    // state as data-player on the root element ("playing", "ended" or "error").
    void playerScript(httplib::Response& res) const;

private:
    void sendPage(httplib::Response& res, int status, const std::string& title,
        const std::string& body) const;

    ClipStore& m_clips;
    Links m_links;
};

} // namespace pelumo
