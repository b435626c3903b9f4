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

private:
    void sendPage(httplib::Response& res, int status, const std::string& title,
        const std::string& body) const;

    ClipStore& m_clips;
    Links m_links;
};

} // namespace pelumo
