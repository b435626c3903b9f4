/*
 * Builds the HTML pages of the site and serves the viewer's script. Each page goes through
 * sendPage, which adds the security headers, the navigation and the style around a body made by
 * the caller. The home page and the fixed texts are chosen by the parameter p, while the viewer
 * looks up a clip by its video id, counts the view and shows a player or a note, depending on the
 * clip's state. Values from the store are escaped where they are put into the markup.
 */
#include "website.h"

#include "clipstore.h"
#include "forms.h"
#include "log.h"
#include "pacifictime.h"
#include "validation.h"

namespace pelumo {
namespace {

// Placed inside the page in a style element, which is why the content policy has to allow inline
// styles.
constexpr const char* style
    = "body{font-family:Arial,sans-serif;max-width:40em;margin:2em auto;padding:0 1em;"
      "color:#222}video{width:100%;background:#000}a{color:#c2185b}"
      "nav a{margin-right:1em}.meta{color:#666}";

// Fixed markup that goes into the page as it is, so a literal "&" or "<" added to the text must be
// written as an entity.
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

// Muted, so a browser that blocks sound without a gesture still starts it; the last
// event seen is kept on the root element, where a test or a style can read it.
constexpr auto playerJs = R"js("use strict";
(function () {
  var video = document.getElementById("player");
  if (!video) return;
  var root = document.documentElement;
  function report(state) { root.dataset.player = state; }
  video.muted = true;
  video.addEventListener("playing", function () {
    root.dataset.videoSize = video.videoWidth + "x" + video.videoHeight;
    report("playing");
  });
  video.addEventListener("ended", function () { report("ended"); });
  video.addEventListener("error", function () { report("error"); });
  // A source that fails hands over to the next; only the last one's failure is final.
  var sources = video.getElementsByTagName("source");
  if (sources.length)
    sources[sources.length - 1].addEventListener("error", function () { report("error"); });
  report("loading");
  var started = video.play();
  if (started && started.catch) started.catch(function () { report("error"); });
})();
)js";

} // namespace

Website::Website(ClipStore& clips, const Links& links)
    : m_clips(clips)
    , m_links(links)
{ }

// Escapes the title but inserts the body as markup, so callers pass a plain title and a body whose
// variable parts are already escaped. Escaping the title beforehand would do it twice: "A & B"
// would show as "A &amp; B".
void Website::sendPage(
    http::Response& res, int status, const std::string& title, const std::string& body) const
{
    res.status = status;
    // Everything is forbidden except what is listed. Scripts come only from this site, so an
    // inline script would not run; video loads only from the media origin, and posters from there
    // or from this site. A page that needs another source, a form or a frame around it needs a
    // change here.
    res.set_header("Content-Security-Policy",
        "default-src 'none'; script-src 'self'; style-src 'unsafe-inline'; img-src 'self' "
            + m_links.media + "; media-src " + m_links.media
            + "; form-action 'none'; frame-ancestors 'none'");
    res.set_header("Referrer-Policy", "no-referrer");
    // The pages show view counts and the state of a clip, which change between requests; a stored
    // copy could go on saying that a message is still being prepared.
    res.set_header("Cache-Control", "no-store");
    res.set_content("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                    "<title>"
            + htmlEscape(title) + "</title><style>" + style
            + "</style></head><body><nav><a href=\"/\">Pelumo</a>"
              "<a href=\"/?p=3\">Terms and privacy</a>"
              "<a href=\"/?p=4\">Password help</a></nav>"
            + body + "</body></html>\n",
        "text/html; charset=utf-8");
}

void Website::page(const http::Request& req, http::Response& res)
{
    if (!req.has_param("p")) {
        std::string body = "<h1>Pelumo</h1><p>Short video messages: record, send a link, "
                           "and see when it was watched.</p>";
        const auto clips = m_clips.recentPublic(10);
        // Without public clips the heading is left out too, so no empty list appears.
        if (!clips.empty()) {
            body += "<h2>Public messages</h2><ul>";
            for (const auto& clip : clips) {
                body += "<li><a href=\"/s/?v=" + htmlEscape(clip.vid) + "\">From "
                    + htmlEscape(clip.sender) + "</a> <span class=\"meta\">"
                    + htmlEscape(pacificDisplayTime(clip.created)) + " PT</span></li>";
            }
            body += "</ul>";
        }
        sendPage(res, 200, "Pelumo", body);
        return;
    }
    // Reached only when p is present; anything other than 3 or 4 gets the 404 page.
    const std::string which = singleParam(req, "p").value_or("");
    if (which == "3")
        sendPage(res, 200, "Terms of use and privacy", terms());
    else if (which == "4")
        sendPage(res, 200, "Password help", passwordHelp());
    else
        sendPage(res, 404, "Not found", "<h1>Not found</h1>");
}

void Website::playerScript(http::Response& res) const
{
    // no-cache lets the browser keep the script but makes it check with the server before each
    // use, so a changed script is picked up. The pages themselves use the stricter no-store.
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(playerJs, "text/javascript; charset=utf-8");
}

void Website::viewer(const http::Request& req, http::Response& res)
{
    const auto vid = singleParam(req, "v");
    // The shape of the id is tested first, so a missing or malformed one never reaches the store
    // and counts no view. It ends in the same 404 page as an id the store gives no clip for.
    const auto view = vid && isVideoId(*vid) ? m_clips.countView(*vid) : std::nullopt;
    if (!view) {
        sendPage(res, 404, "Not found", "<h1>No such message</h1><p>It may have been deleted.</p>");
        return;
    }
    // Refers into view, which lives until the end of the function.
    const Clip& clip = view->clip;
    if (view->firstNotice)
        logLine("notice: first view of vid=" + clip.vid + " for uid=" + std::to_string(clip.uid));
    // Escaped once for the two places in the body that use it; the title at the end takes the raw
    // name, because sendPage escapes it.
    const std::string sender = htmlEscape(clip.sender);
    std::string body = "<h1>A video message from " + sender + "</h1>";
    if (clip.state == "ready") {
        const std::string base = m_links.media + "/videobank/videogreetings/";
        // The poster is named after the record id, while the video files are named after the video
        // id.
        body += "<video id=\"player\" controls playsinline muted preload=\"metadata\" poster=\""
            + htmlEscape(base) + "thumbs/" + std::to_string(clip.recid) + ".jpg\"><source src=\""
            + htmlEscape(base) + htmlEscape(clip.vid) + ".mp4\" type=\"video/mp4\">";
        // The second source is made after the clip is ready; until then the MP4 plays alone.
        if (clip.webm == "made")
            body += "<source src=\"" + htmlEscape(base) + htmlEscape(clip.vid)
                + ".webm\" type=\"video/webm\">";
        // The script stands after the video element because it runs as soon as it is reached and
        // looks the player up by its id; placed earlier, it would find nothing and return.
        body += "</video><script src=\"/s/player.js\"></script>";
    } else if (clip.state == "pending") {
        body += "<p>This message is still being prepared. Reload the page in a moment.</p>";
    } else {
        // Any state other than ready and pending ends here, so a newly added state would be shown
        // as a failure until it gets a branch of its own.
        body += "<p>This message could not be made playable.</p>";
    }
    // Shown in every state, as the view is counted even when there is nothing to play yet. The
    // wording follows the number: "1 time", but "0 times" and "2 times".
    body += "<p class=\"meta\">Sent by " + sender + " on "
        + htmlEscape(pacificDisplayTime(clip.created)) + " PT &middot; viewed "
        + std::to_string(clip.views) + (clip.views == 1 ? " time" : " times") + "</p>";
    sendPage(res, 200, "Video message from " + clip.sender, body);
}

} // namespace pelumo
