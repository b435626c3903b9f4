#pragma once

#include "front/http.h"

#include <string>
#include <vector>

namespace pelumo {

// The house banners shown beside stored videos, drawn at start-up, each linking to a page of
// the web site. Ids are small numbers and links carry no ",", the app's list separator.
class Adverts
{
public:
    explicit Adverts(const std::string& siteUrl);

    void list(const http::Request& req, http::Response& res) const;
    void banner(const http::Request& req, http::Response& res) const;

private:
    struct Advert
    {
        int id;
        std::string link;
        std::string png;
    };
    std::vector<Advert> m_adverts;
};

} // namespace pelumo
