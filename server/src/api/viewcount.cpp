/*
 * Takes the viewer page's reports of plays and keeps automated programs out of the count. A report
 * passes the parameter checks, the Origin check and the User-Agent test, in that order, before it
 * reaches the store, which gets the viewer's id and the day's number to count by.
 */
#include "api/viewcount.h"

#include "api/website.h"
#include "front/forms.h"
#include "store/clipstore.h"
#include "support/log.h"
#include "support/validation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>
#include <string>

namespace pelumo {
namespace {

// Words that the User-Agents of such programs carry, lower case. Browsers' own never do.
constexpr std::array automatedWords = { "bot", "crawl", "spider", "slurp", "preview",
    "facebookexternalhit", "facebookcatalog", "whatsapp", "slack", "telegram", "discord", "skype",
    "linkedin", "pinterest", "embedly", "iframely", "vkshare", "viber", "snapchat", "mastodon",
    "pleroma", "misskey", "bluesky", "signal", "outbrain", "quora link", "redditbot", "tumblr",
    "nuzzel", "flipboard", "google-pagerenderer", "google-inspectiontool", "lighthouse-unfurl",
    "curl/", "wget/", "httpie", "python-", "python/", "go-http-client", "okhttp", "java/",
    "apache-httpclient", "libwww", "node-fetch", "axios", "undici", "headlessfetch", "feedfetcher",
    "ruby", "php/" };

} // namespace

bool isAutomatedFetcher(std::string_view userAgent)
{
    std::string lower(userAgent);
    // std::tolower needs a value in the range of unsigned char; a negative char would be undefined
    // behaviour.
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Spaces and tabs alone are treated like an empty User-Agent.
    if (lower.find_first_not_of(" \t") == std::string::npos)
        return true;
    return std::any_of(automatedWords.begin(), automatedWords.end(),
        [&](const char* word) { return lower.find(word) != std::string::npos; });
}

bool isViewerId(std::string_view text)
{
    // Upper-case digits fail: the page's script writes lower case, and a single spelling keeps one
    // id from counting as two.
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

void Website::reportView(const http::Request& req, http::Response& res)
{
    const auto vid = singleParam(req, "v");
    const auto viewer = singleParam(req, "viewer");
    if (!vid || !isVideoId(*vid) || !viewer || !isViewerId(*viewer)) {
        sendText(res, 400, "malformed view");
        return;
    }
    // Only the site's own page reports plays; browsers name the page that sends a POST.
    if (req.get_header_value("Origin") != m_links.site) {
        sendText(res, 403, "not from the viewer page");
        return;
    }
    // Set before the User-Agent test, so an automated program gets the same 204 as a counted
    // viewer, even for a video id that does not exist.
    res.set_header("Cache-Control", "no-store");
    res.status = 204;
    if (isAutomatedFetcher(req.get_header_value("User-Agent")))
        return;
    // Whole days since 1970 in UTC: second 86399 falls on day 0, second 86400 on day 1.
    const auto view = m_clips.countView(*vid, *viewer, std::time(nullptr) / 86400);
    if (!view) {
        sendText(res, 404, "not found");
        return;
    }
    if (view->firstNotice)
        logLine(LogLevel::Info, LogCategory::Api,
            "notice: first view of vid=" + view->clip.vid
                + " for uid=" + std::to_string(view->clip.uid));
}

} // namespace pelumo
