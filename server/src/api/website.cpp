/*
 * Builds the HTML answers of the web site: the home page with its public clips, two fixed texts
 * and a not-found page. page() picks one by the request variable p, fills a Page and hands it to
 * sendPage(), which wraps it in the shared head, style, header and footer and sets the security
 * and caching headers. sendPage() escapes the title and description itself but inserts head and
 * main as they are, so code that fills those two must escape outside values first.
 */
#include "api/website.h"

#include "front/forms.h"
#include "logo.h"
#include "store/clipstore.h"
#include "support/pacifictime.h"

namespace pelumo {
namespace {

// The app's look: its night-blue background, its warm accent and its type.
constexpr const char* style
    = ":root{color-scheme:dark}*{box-sizing:border-box}"
      "html{background:#0f2f4f}"
      "body{margin:0;min-height:100vh;display:flex;flex-direction:column;color:#fff;"
      "font:1.0625rem/1.5 Calibri,Carlito,'Segoe UI',Arial,sans-serif;"
      "background:linear-gradient(160deg,#0f2f4f,#173e6b 55%,#2a1d52)}"
      "header,main,footer{width:100%;max-width:62rem;margin:0 auto;padding:0 1rem}"
      "header{padding-block:.75rem}main{flex:1}"
      ".brand{display:inline-flex;align-items:center;gap:.5rem;color:#fff;font-weight:700;"
      "font-size:1.25rem;text-decoration:none;padding:.25rem 0}"
      ".mark{width:36px;height:32px}"
      "h1{font-size:1.5rem;line-height:1.25;margin:.25rem 0 .75rem;overflow-wrap:anywhere}"
      "h2{font-size:1.2rem}"
      ".clip{display:block;margin:0 auto;max-width:100%;height:auto;background:#000;"
      "border-radius:.75rem}"
      ".meta{color:#d0d8e8;margin:.75rem 0;overflow-wrap:anywhere}"
      "a{color:#ffb061}"
      "footer{padding-block:1rem 1.25rem;font-size:.95rem}"
      "footer a{display:inline-block;padding:.5rem 0;margin-right:1.5rem}"
      "li{margin:.5rem 0}";

// The logo drawn in the page itself: an image file would be a second document to fetch and
// decode before the first paint, which delays the clip's first frame.
const std::string& logoMark()
{
    // Built once, on the first call; C++ makes that step thread-safe, and later calls return the
    // same string.
    static const std::string mark = [] {
        std::string svg = logoSvg;
        // The text searched for is five characters long with its space, so open + 5 is where the
        // first attribute starts. The class put there is what the .mark rule in the style sheet
        // sizes; a logo without this text is used unchanged.
        const auto open = svg.find("<svg ");
        if (open != std::string::npos)
            svg.insert(open + 5, "class=\"mark\" aria-hidden=\"true\" focusable=\"false\" ");
        return svg;
    }();
    return mark;
}

// Fixed HTML for Page::main with no outside values in it, so nothing here needs escaping.
std::string terms()
{
    return "<h1>Terms of use and privacy</h1>"
           "<p>Pelumo carries short video messages from the person who records them to the "
           "people they send the link to. Send only what you recorded yourself or may share, "
           "and nothing that harms others.</p>"
           "<p>We keep your e-mail address, your user name, a one-way hash of your password and "
           "the clips you send. Anyone who has a clip's link can watch it; a clip you mark as "
           "public may also be listed on our home page. We count views, and if you ask for a "
           "delivery notice we note when the first one happens. We sell nothing to anyone.</p>"
           "<p>Deleting a clip in the app removes it and its thumbnail from our service.</p>";
}

std::string passwordHelp()
{
    return "<h1>Password help</h1>"
           "<p>Passwords are stored only as a one-way hash, so nobody here can read yours or "
           "send it to you. If you have forgotten it, ask the operator of this service to reset "
           "your account; write from the e-mail address you signed up with.</p>"
           "<p>After several wrong passwords in a row, log-ins for that address are held back "
           "for a while; wait a few minutes before you try again.</p>";
}

} // namespace

// Both stores are held by reference and must outlive this object; the links are copied.
Website::Website(ClipStore& clips, MediaStore& files, const Links& links)
    : m_clips(clips)
    , m_files(files)
    , m_links(links)
{ }

// The defaults of Page decide what a caller leaves out: status 200, no-cache and noindex. A page
// is therefore open to search engines only when its caller asks for it.
void Website::sendPage(http::Response& res, const Page& page) const
{
    res.status = page.status;
    // Everything is refused first, then what the pages need is opened: scripts and fetches from
    // this origin, pictures from here and the media host, video from the media host. The style
    // sheet stands in the page itself, hence 'unsafe-inline' for styles; an inline script would
    // not run. A page that starts loading something from elsewhere needs its source added here, or
    // browsers block it.
    res.set_header("Content-Security-Policy",
        "default-src 'none'; script-src 'self'; style-src 'unsafe-inline'; img-src 'self' "
            + m_links.media + "; media-src " + m_links.media
            + "; connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
    // Browsers then send no Referer from these pages, so a page's address does not reach the media
    // host or a linked site.
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", page.cacheControl);
    // The robots tag in the head below follows the same flag; keep the two in step.
    if (!page.indexed)
        res.set_header("X-Robots-Tag", "noindex");
    res.set_content("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                    "<title>"
            + htmlEscape(page.title) + "</title><meta name=\"description\" content=\""
            + htmlEscape(page.description) + "\">"
            + (page.indexed ? "" : "<meta name=\"robots\" content=\"noindex\">")
            + "<meta name=\"theme-color\" content=\"#0f2f4f\">"
              "<link rel=\"icon\" href=\"/favicon.svg\" type=\"image/svg+xml\">"
            + page.head + "<style>" + style
            + "</style></head><body><header><a class=\"brand\" href=\"/\">" + logoMark()
            + "Pelumo</a></header>"
              "<main>"
            + page.main
            + "</main><footer><nav aria-label=\"About Pelumo\">"
              "<a href=\"/?p=3\">Terms and privacy</a><a href=\"/?p=4\">Password help</a>"
              "</nav></footer></body></html>\n",
        "text/html; charset=utf-8");
}

// Status 404 with the defaults for the rest, so the page is not indexed and browsers check again
// before they reuse it.
void Website::sendNotFound(http::Response& res) const
{
    sendPage(res,
        { .status = 404,
            .title = "Message not found - Pelumo",
            .description = "There is no Pelumo message at this address.",
            .main = "<h1>No such message</h1><p>It may have been deleted by its sender, or the "
                    "link is incomplete.</p><p><a href=\"/\">Go to Pelumo's home page</a></p>" });
}

// The id is appended without encoding, so it must consist of characters that can stand in a query
// value.
std::string Website::viewerUrl(const std::string& vid) const
{
    return m_links.viewerPage() + "?v=" + vid;
}

// Adds its own slash, so m_links.media is expected to end without one. The file name goes in
// unencoded.
std::string Website::mediaUrl(const std::string& file) const
{
    return m_links.media + "/videobank/videogreetings/" + file;
}

void Website::page(const http::Request& req, http::Response& res)
{
    if (!req.has_param("p")) {
        std::string main = "<h1>Pelumo</h1><p>Short video messages: record, send a link, "
                           "and see when it was watched.</p>";
        const auto clips = m_clips.recentPublic(10);
        // With no public clips the heading is left out too, so the page shows no empty section.
        if (!clips.empty()) {
            main += "<h2>Public messages</h2><ul>";
            for (const auto& clip : clips) {
                // These values go into main, which sendPage() does not escape, so it has to happen
                // here, for the link's attribute as well as for the visible text.
                main += "<li><a href=\"/s/?v=" + htmlEscape(clip.vid) + "\">From "
                    + htmlEscape(clip.sender) + "</a> <span class=\"meta\">"
                    + htmlEscape(pacificDisplayTime(clip.created)) + " PT</span></li>";
            }
            main += "</ul>";
        }
        // A browser may reuse this page for 60 seconds, so a change in the list can take a minute
        // to show there. The fixed texts below may be kept for 300 seconds.
        sendPage(res,
            { .title = "Pelumo - short video messages",
                .description = "Record a short video message, send its link, and see when it "
                               "was watched.",
                .main = main,
                .indexed = true,
                .cacheControl = "max-age=60" });
        return;
    }
    // A repeated p gives no value and becomes an empty string here, which matches neither page:
    // "/?p=3&p=4" ends in the 404, just like an empty or unknown p. Only a request without any p
    // gets the home page.
    const std::string which = singleParam(req, "p").value_or("");
    if (which == "3") {
        sendPage(res,
            { .title = "Terms of use and privacy - Pelumo",
                .description = "What Pelumo keeps, who can watch a message, and what you may "
                               "send.",
                .main = terms(),
                .indexed = true,
                .cacheControl = "max-age=300" });
    } else if (which == "4") {
        sendPage(res,
            { .title = "Password help - Pelumo",
                .description = "What to do when you have forgotten your Pelumo password.",
                .main = passwordHelp(),
                .indexed = true,
                .cacheControl = "max-age=300" });
    } else {
        sendNotFound(res);
    }
}

} // namespace pelumo
