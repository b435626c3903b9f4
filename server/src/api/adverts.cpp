/*
 * Draws three small banners when constructed and serves them from memory. The PNG bytes, id and
 * link of each stay together in one list that is not changed afterwards, so both request methods
 * only read it. One sends ids and links for the app to pair up, the other sends the picture for
 * one id.
 */
#include "api/adverts.h"

#include "front/forms.h"
#include "support/png.h"
#include "support/validation.h"

#include <cmath>

namespace pelumo {
namespace {

// Channels run from 0 to 255, kept as doubles so that blending rounds only when a pixel is stored.
struct Colour
{
    double r, g, b;
};

// A banner: a soft two-colour gradient with a round white "play" badge on the left and a
// few light bars where a caption would sit.
std::string drawBanner(Colour top, Colour bottom, int bars)
{
    Picture picture { 320, 50, {} };
    picture.rgb.reserve(320 * 50 * 3);
    for (int y = 0; y < picture.height; ++y) {
        // Runs from 0 in the top row to 1 in row 49, so the first and last rows show exactly the
        // two given colours.
        const double t = y / 49.0;
        for (int x = 0; x < picture.width; ++x) {
            Colour c { top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                top.b + (bottom.b - top.b) * t };
            const double dx = x - 25.0;
            const double dy = y - 25.0;
            const bool inBadge = dx * dx + dy * dy <= 18.0 * 18.0;
            // The triangle points right: its tip is at dx = 9, and at dx = -6 it reaches (9 + 6) *
            // 0.6 = 9 pixels up and down.
            const bool inTriangle = dx >= -6 && dx <= 9 && std::abs(dy) <= (9 - dx) * 0.6;
            // Bars start at rows 12, 22 and 32, are 5 rows high and 220, 160 and 100 pixels wide.
            // The y >= 12 test is needed because above that row the remainder is negative or zero
            // and would pass as below 5.
            const int bar = (y - 12) / 10;
            const bool inBar
                = x >= 60 && x < 60 + 220 - bar * 60 && (y - 12) % 10 < 5 && y >= 12 && bar < bars;
            // Moves each channel 85% of the way to white: 55 becomes 255 - 200 * 0.15 = 225.
            if ((inBadge && !inTriangle) || inBar)
                c = { 255 - (255 - c.r) * 0.15, 255 - (255 - c.g) * 0.15,
                    255 - (255 - c.b) * 0.15 };
            picture.rgb.push_back(static_cast<std::uint8_t>(c.r));
            picture.rgb.push_back(static_cast<std::uint8_t>(c.g));
            picture.rgb.push_back(static_cast<std::uint8_t>(c.b));
        }
    }
    return encodePng(picture);
}

} // namespace

Adverts::Adverts(const std::string& siteUrl)
{
    m_adverts.push_back({ 1, siteUrl + "/", drawBanner({ 255, 122, 69 }, { 214, 46, 92 }, 3) });
    m_adverts.push_back({ 2, siteUrl + "/?p=3", drawBanner({ 64, 156, 255 }, { 38, 70, 190 }, 2) });
    m_adverts.push_back(
        { 3, siteUrl + "/?p=4", drawBanner({ 80, 200, 140 }, { 20, 120, 110 }, 1) });
}

void Adverts::list(const http::Request&, http::Response& res) const
{
    std::vector<std::string> ids;
    std::vector<std::string> links;
    // Both lists are filled in the same order, as position alone ties a link to its id.
    for (const auto& advert : m_adverts) {
        ids.push_back(std::to_string(advert.id));
        links.push_back(advert.link);
    }
    sendForm(res,
        FormAnswer().add("adslist", joinList(ids, ',')).add("adsurllist", joinList(links, ',')));
}

void Adverts::banner(const http::Request& req, http::Response& res) const
{
    const auto id = parseId(req.matches[1].str());
    for (const auto& advert : m_adverts) {
        // An id that does not parse matches no advert and ends in the same 404 as an unknown one.
        if (id && advert.id == *id) {
            res.set_header("Cache-Control", "public, max-age=3600");
            res.set_content(advert.png, "image/png");
            return;
        }
    }
    sendText(res, 404, "no such advert");
}

} // namespace pelumo
