// The viewer page as chat apps, search engines and browsers meet it: its link-preview tags
// and oEmbed answer, its status pages, which fetches count as views, and how its media and
// pages are served.

#include "front/forms.h"
#include "markup.h"
#include "support.h"

#include <gtest/gtest.h>

namespace pelumo::test {
namespace {

// Starts a service process of its own for each test and talks to it over HTTP, as a browser, a
// chat app or an embedding page would. The site and the media have separate addresses, and the
// tests follow the links that a page names to see that they lead to the right one. A test signs up
// an account, uploads a clip and waits until it is served, since clips are prepared after the
// upload is answered. States that requests do not easily reach are set up in the service's
// database or data folder. Pages are read as start tags and attributes, not compared as whole
// text.
const std::string base = "/videobank/videogreetings/";

// Makes a new client for each request, so nothing carries over from one to the next. If no answer
// comes the result is empty, which is why callers check it before they read its fields.
httplib::Result fetch(const std::string& url, const std::string& path,
    const httplib::Headers& headers = {}, bool head = false)
{
    httplib::Client client(url);
    // Bounds both waits, so a service that hangs fails the test instead of stopping the run.
    client.set_connection_timeout(std::chrono::seconds(10));
    client.set_read_timeout(std::chrono::seconds(30));
    return head ? client.Head(path, headers) : client.Get(path, headers);
}

// A missing tag gives a text that names it rather than an empty value, so a failed comparison
// shows what was absent. The page frame check looks for the start of that text.
std::string metaContent(const std::vector<Tag>& tags, const char* kind, const char* name)
{
    const auto tag = findTag(tags, "meta", kind, name);
    return tag ? tag->attributes.at("content") : "<missing " + std::string(name) + ">";
}

// The path and query of an address on the given site.
std::string pathOn(const std::string& site, const std::string& url)
{
    // An address on another site turns into a text that is no path, so the mistake shows in the
    // failure.
    return url.starts_with(site) ? url.substr(site.size()) : "<not on the site: " + url + ">";
}

// Reads the count the way the sender's app gets it, as a form field. It is text, so the tests
// compare it with "0" or "2".
std::string vcount(const ServiceProcess& service, const std::string& uid)
{
    return postForm(service.serviceUrl(), "/getvids/", { { "uid", uid } })["vcount"];
}

// Every page: the frame's landmarks, its security headers, and whether it may be indexed.
void expectPageFrame(const httplib::Result& page, bool indexed, const std::string& what)
{
    // Adds the page's name to the failures below, which otherwise look alike for every caller.
    SCOPED_TRACE(what);
    // Stops this function only. The calling test goes on, so it needs a check of its own before it
    // reads the page.
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
    const std::string policy = page->get_header_value("Content-Security-Policy");
    // The directives are looked up as pieces of the header. The semicolon after script-src 'self'
    // makes sure that no further source follows it; connect-src is checked without one and so may
    // list more.
    for (const char* directive : { "default-src 'none'", "script-src 'self';", "connect-src 'self'",
             "frame-ancestors 'none'", "base-uri 'none'" })
        EXPECT_NE(policy.find(directive), std::string::npos) << directive << " in " << policy;
    EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
    const auto tags = startTags(page->body);
    EXPECT_TRUE(findTag(tags, "main")) << page->body;
    EXPECT_TRUE(findTag(tags, "h1"));
    EXPECT_TRUE(findTag(tags, "html", "lang", "en"));
    EXPECT_FALSE(metaContent(tags, "name", "description").starts_with("<missing"));
    EXPECT_EQ(findTag(tags, "link", "rel", "icon")->attributes.at("href"), "/favicon.svg");
    // The robots tag and the X-Robots-Tag header have to agree: both there on a page that must
    // stay out of indexes, both absent on one that may be indexed.
    EXPECT_EQ(findTag(tags, "meta", "name", "robots").has_value(), !indexed);
    EXPECT_EQ(page->has_header("X-Robots-Tag"), !indexed);
    // The tag's value is checked only here, since an indexed page has no such tag to read.
    if (!indexed) {
        EXPECT_EQ(metaContent(tags, "name", "robots"), "noindex");
    }
}

} // namespace

TEST(ViewerPage, HeadCarriesLinkPreviewTagsAndTheOembedAnswer)
{
    ServiceProcess service;
    const std::string site = service.serviceUrl();
    const std::string media = service.mediaUrl();
    // The uid ties the upload to this account, and is needed again below to make the clip public.
    const std::string uid = signUp(service, "ann@example.com");
    ASSERT_EQ(upload(service, { "pre12345", uid, "0", "Ann & <Bob>", tinyClip() }).status, 200);
    // The preview frame is made after the clip is ready, before the WebM.
    ASSERT_TRUE(waitForMedia(service, base + "pre12345.webm"));

    // The clip has not been made public, so its page must carry the noindex marks although anyone
    // with the link can open it.
    const auto page = fetch(site, "/s/?v=pre12345");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    expectPageFrame(page, false, "private clip");
    const auto tags = startTags(page->body);
    const std::string url = site + "/s/?v=pre12345";
    // The sender's name holds characters that HTML has to escape. What is expected is the plain
    // name, as a reader of the tag would get it back.
    EXPECT_EQ(metaContent(tags, "property", "og:title"), "Video message from Ann & <Bob>");
    EXPECT_EQ(metaContent(tags, "property", "og:type"), "video.other");
    EXPECT_EQ(metaContent(tags, "property", "og:url"), url);
    EXPECT_EQ(findTag(tags, "link", "rel", "canonical")->attributes.at("href"), url);
    EXPECT_NE(
        metaContent(tags, "property", "og:description").find("Ann & <Bob>"), std::string::npos);
    // The page is on the site's address and the file on the media address, so the tag needs the
    // full address and not a path.
    EXPECT_EQ(metaContent(tags, "property", "og:video"), media + base + "pre12345.mp4");
    EXPECT_EQ(metaContent(tags, "property", "og:video:type"), "video/mp4");
    EXPECT_EQ(metaContent(tags, "name", "twitter:card"), "summary_large_image");

    // The preview is a large frame of the clip, of the size the tags say.
    const std::string image = metaContent(tags, "property", "og:image");
    EXPECT_EQ(metaContent(tags, "name", "twitter:image"), image);
    // pathOn takes off the media address, so an image that is named on the site instead would fail
    // here.
    const auto picture = fetch(media, pathOn(media, image));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/jpeg");
    const auto size = jpegSize(picture->body);
    ASSERT_TRUE(size);
    EXPECT_GE(size->width, 1200);
    // The tags' sizes are compared with those read from the JPEG itself, not with the numbers that
    // the service worked out.
    EXPECT_EQ(std::to_string(size->width), metaContent(tags, "property", "og:image:width"));
    EXPECT_EQ(std::to_string(size->height), metaContent(tags, "property", "og:image:height"));
    // tinyClip is 3:2 landscape.
    EXPECT_NEAR(static_cast<double>(size->width) / size->height, 1.5, 0.01);

    // The player shows it as its poster, in a box of the clip's shape.
    const auto video = findTag(tags, "video", "id", "player");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->attributes.at("poster"), image);
    EXPECT_TRUE(video->attributes.contains("playsinline"));
    EXPECT_TRUE(video->attributes.contains("muted"));
    // Picked by its type, so the check holds wherever this source stands among the player's
    // sources.
    EXPECT_EQ(findTag(tags, "source", "type", "video/mp4")->attributes.at("src"),
        media + base + "pre12345.mp4");
    EXPECT_EQ(findTag(tags, "script")->attributes.at("src"), "/s/player.js");
    // Without script, the clip on its own, where the browser gives it controls.
    EXPECT_TRUE(findTag(tags, "a", "href", media + base + "pre12345.mp4"));

    // oEmbed, found through the page's own discovery link.
    const auto discovery = findTag(tags, "link", "type", "application/json+oembed");
    ASSERT_TRUE(discovery);
    // The address is taken from the page and not built here, so this also proves that its query is
    // encoded in a way the oEmbed answer can read.
    const auto oembed = fetch(site, pathOn(site, discovery->attributes.at("href")));
    ASSERT_TRUE(oembed);
    EXPECT_EQ(oembed->status, 200);
    EXPECT_EQ(oembed->get_header_value("Content-Type"), "application/json");
    // The numbers in the answer come back as text, which is why sizes are turned into strings for
    // comparison.
    const auto answer = parseFlatJson(oembed->body);
    ASSERT_TRUE(answer) << oembed->body;
    EXPECT_EQ(answer->at("version"), "1.0");
    EXPECT_EQ(answer->at("type"), "video");
    EXPECT_EQ(answer->at("provider_name"), "Pelumo");
    EXPECT_EQ(answer->at("author_name"), "Ann & <Bob>");
    EXPECT_EQ(answer->at("title"), "Video message from Ann & <Bob>");
    EXPECT_EQ(answer->at("thumbnail_url"), image);
    EXPECT_EQ(answer->at("thumbnail_width"), std::to_string(size->width));
    // The embed code is HTML inside a JSON string, so it is parsed a second time. Its width and
    // height must be those that the answer itself gives.
    const auto embedded = findTag(startTags(answer->at("html")), "video");
    ASSERT_TRUE(embedded) << answer->at("html");
    EXPECT_EQ(embedded->attributes.at("src"), media + base + "pre12345.mp4");
    EXPECT_EQ(embedded->attributes.at("width"), answer->at("width"));
    EXPECT_EQ(embedded->attributes.at("height"), answer->at("height"));
    // An embedding page's limits are kept, and the clip's shape.
    const auto small
        = parseFlatJson(fetch(site, "/oembed?url=" + percentEncode(url) + "&maxwidth=120")->body);
    // Only the width is limited, to 120. At the clip's shape of 3:2 the height has to follow as
    // 120 / 1.5 = 80. The clip's address has its own question mark and equals sign, so it is
    // percent-encoded to stay one parameter.
    ASSERT_TRUE(small);
    EXPECT_EQ(small->at("width"), "120");
    EXPECT_EQ(small->at("height"), "80");
    // A well-formed address of a clip that does not exist is not found, while a format other than
    // JSON for an existing clip is answered as not implemented.
    EXPECT_EQ(fetch(site, "/oembed?url=" + percentEncode(site + "/s/?v=zzzzzzzz"))->status, 404);
    EXPECT_EQ(fetch(site, "/oembed?format=xml&url=" + percentEncode(url))->status, 501);

    // A public clip's page may be indexed.
    ASSERT_EQ(
        postQuery(site, "/process/processMakePublic.cfm?vid=pre12345&uid=" + uid + "&makePublic=1"),
        200);
    // The address is the one checked as private above, so the change of the flag alone has to turn
    // the marks off. The home page and the terms have no clip to depend on.
    expectPageFrame(fetch(site, "/s/?v=pre12345"), true, "public clip");
    expectPageFrame(fetch(site, "/"), true, "home page");
    expectPageFrame(fetch(site, "/?p=3"), true, "terms");
}

// The clip plays before its preview frame is made: meanwhile the tags, the poster and the
// oEmbed answer name the thumbnail, with the size it really has.
TEST(ViewerPage, UntilThePreviewIsMadeTheThumbnailStandsIn)
{
    ServiceProcess service;
    const std::string site = service.serviceUrl();
    const std::string media = service.mediaUrl();
    const std::string uid = signUp(service, "ann@example.com");
    // The thumbnail's address is built from the recid, unlike the preview's, which is built from
    // the video id.
    const std::string recid = uploadReady(service, uid, "thm12345");
    // Removing the file brings back the moment before it was made. remove returns true only if
    // there was something to remove, so this also proves that the preview had been written under
    // that name.
    ASSERT_TRUE(std::filesystem::remove(service.dataDir() / "clips" / "thm12345.preview.jpg"));

    const auto page = fetch(site, "/s/?v=thm12345");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    const auto tags = startTags(page->body);
    const std::string image = metaContent(tags, "property", "og:image");
    // The page must notice the missing file when it is asked for, since nothing but the file has
    // changed.
    EXPECT_EQ(image, media + base + "thumbs/" + recid + ".jpg");
    EXPECT_EQ(metaContent(tags, "name", "twitter:image"), image);
    EXPECT_EQ(findTag(tags, "video", "id", "player")->attributes.at("poster"), image);
    const auto picture = fetch(media, pathOn(media, image));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    const auto size = jpegSize(picture->body);
    ASSERT_TRUE(size);
    // The size tags have to follow the image that is named. Those of the large preview would be
    // wrong for the thumbnail.
    EXPECT_EQ(std::to_string(size->width), metaContent(tags, "property", "og:image:width"));
    EXPECT_EQ(std::to_string(size->height), metaContent(tags, "property", "og:image:height"));

    // The oEmbed answer picks its picture by the same rule, and both of its size fields are
    // checked against the JPEG.
    const auto answer
        = parseFlatJson(fetch(site, "/oembed?url=" + percentEncode(site + "/s/?v=thm12345"))->body);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->at("thumbnail_url"), image);
    EXPECT_EQ(answer->at("thumbnail_width"), std::to_string(size->width));
    EXPECT_EQ(answer->at("thumbnail_height"), std::to_string(size->height));
}

TEST(ViewerPage, EveryStatusHasItsOwnUnindexedPage)
{
    ServiceProcess service;
    const std::string site = service.serviceUrl();
    const std::string uid = signUp(service, "ann@example.com");
    const std::string recid = uploadReady(service, uid, "gone1234");
    // The clip was ready before it is deleted, so its page had been playable and now has to turn
    // into the one for unknown clips.
    ASSERT_EQ(
        postForm(site, "/deletevids/",
            { { "senderid", uid }, { "recid", recid }, { "videoid", "gone1234" } })["resultMsg"],
        "DELETE_VALID");
    // Clips in the other states, as the transcoder leaves them.
    for (const auto& [vid, state] :
        { std::pair { "wait1234", "pending" }, { "fail1234", "failed" } })
        query(service,
            "INSERT INTO clips (recid, vid, uid, sender, created, state, plan, width, height,"
            " duration_ms, orient, thumbsize, send_notice) VALUES ("
                + std::to_string(vid[0] == 'w' ? 101 : 102) + ", '" + vid + "', " + uid
                + ", 'Ann', 1700000000, '" + state
                + "', 'copy', 320, 240, 2000, 'landscape', '160x120', 0)");

    struct Row
    {
        const char* name;
        std::string path;
        int status;
        // A phrase that must stand somewhere in the page's text, so the wording around it can
        // change freely.
        const char* says;
        bool refreshes;
    };
    // The first five share one status and one phrase, so a visitor cannot tell a deleted clip from
    // one that never was. The id "..%2Fetc" decodes to "../etc" and gets the same answer. A clip
    // that is pending or failed does exist, so its page answers 200.
    const Row rows[] = {
        { "unknown id", "/s/?v=zzzzzzzz", 404, "No such message", false },
        { "deleted clip", "/s/?v=gone1234", 404, "No such message", false },
        { "malformed id", "/s/?v=..%2Fetc", 404, "No such message", false },
        { "no id", "/s/", 404, "No such message", false },
        { "unknown page", "/?p=9", 404, "No such message", false },
        { "being prepared", "/s/?v=wait1234", 200, "still being prepared", true },
        { "failed", "/s/?v=fail1234", 200, "could not be made playable", false },
    };
    for (const Row& row : rows) {
        const auto page = fetch(site, row.path);
        ASSERT_TRUE(page) << row.name;
        EXPECT_EQ(page->status, row.status) << row.name;
        expectPageFrame(page, false, row.name);
        EXPECT_NE(page->body.find(row.says), std::string::npos) << row.name << page->body;
        const auto tags = startTags(page->body);
        // Only the pending page reloads itself. A failed clip will not change by waiting, and the
        // others have nothing to wait for.
        const auto refresh = findTag(tags, "meta", "http-equiv", "refresh");
        EXPECT_EQ(refresh.has_value(), row.refreshes) << row.name;
        // None of them offers a clip to play or to preview.
        EXPECT_FALSE(findTag(tags, "video")) << row.name;
        EXPECT_FALSE(findTag(tags, "meta", "property", "og:video")) << row.name;
        // A page that says "not yet" is never kept.
        if (row.refreshes) {
            // A kept copy would go on showing the old state each time the page refreshes.
            EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
        }
    }

    // Once the clip is ready, the page that refreshed itself shows it.
    query(service, "UPDATE clips SET state = 'ready' WHERE vid = 'wait1234'");
    // The row was changed by hand and has no media behind it, so only the page is looked at: the
    // player is there and the refresh is gone.
    const auto ready = startTags(fetch(site, "/s/?v=wait1234")->body);
    EXPECT_TRUE(findTag(ready, "video", "id", "player"));
    EXPECT_FALSE(findTag(ready, "meta", "http-equiv", "refresh"));
}

TEST(ViewCount, OnlyAPlayInABrowserCountsOncePerViewerAndDay)
{
    ServiceProcess service;
    const std::string site = service.serviceUrl();
    const std::string uid = signUp(service, "ann@example.com");
    // The "1" asks for a notice at the first view, which is checked once views start to count.
    ASSERT_EQ(upload(service, { "cnt12345", uid, "1", "Ann", tinyClip() }).status, 200);
    // A clip that is not ready yet counts no views, so the zero expected below would prove nothing
    // without this wait.
    ASSERT_TRUE(waitUntilServed(service, "cnt12345"));

    // What chat and social apps, search engines and scripts send when they unfurl a link.
    const char* fetchers[] = {
        "facebookexternalhit/1.1 (+http://www.facebook.com/externalhit_uatext.php)",
        "Mozilla/5.0 (compatible; Twitterbot/1.0)",
        "Slackbot-LinkExpanding 1.0 (+https://api.slack.com/robots)",
        "Mozilla/5.0 (compatible; Discordbot/2.0; +https://discordapp.com)",
        "TelegramBot (like TwitterBot)",
        "WhatsApp/2.23.20.0 A",
        "LinkedInBot/1.0 (compatible; Mozilla/5.0; Apache-HttpClient +http://www.linkedin.com)",
        "Mozilla/5.0 (Windows NT 6.1; WOW64) SkypeUriPreview Preview/0.5",
        "Mozilla/5.0 (Linux; Android 6.0.1; Nexus 5X Build/MMB29P) AppleWebKit/537.36 (KHTML, "
        "like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36 (compatible; Googlebot/2.1; "
        "+http://www.google.com/bot.html)",
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_5) AppleWebKit/605.1.15 (KHTML, like "
        "Gecko) Version/13.1.1 Safari/605.1.15 (Applebot/0.1; +http://www.apple.com/go/applebot)",
        "Mozilla/5.0 (compatible; Iframely/1.3.1; +https://iframely.com/docs/about)",
        "curl/7.88.1",
        "python-requests/2.31.0",
        "",
    };
    // Each fetcher reports under a viewer id of its own, so a count of zero cannot come from
    // taking them for one viewer. The browsers further down start at 1000 and never meet these
    // numbers.
    int n = 0;
    for (const char* agent : fetchers) {
        SCOPED_TRACE(agent);
        EXPECT_EQ(fetch(site, "/s/?v=cnt12345", { { "User-Agent", agent } })->status, 200);
        // The same request as a HEAD, which some of these programs send before or instead of a
        // GET.
        EXPECT_EQ(fetch(site, "/s/?v=cnt12345", { { "User-Agent", agent } }, true)->status, 200);
        // Even one that runs the page's script and plays the clip.
        EXPECT_EQ(reportView(site, "cnt12345", viewerId(++n), agent), 204);
    }
    // A browser's prefetch and plain page loads are not plays.
    fetch(
        site, "/s/?v=cnt12345", { { "User-Agent", browserAgent }, { "Sec-Purpose", "prefetch" } });
    fetch(site, "/s/?v=cnt12345", { { "User-Agent", browserAgent } });
    // Nothing up to here was a play by a person, so neither the count nor the notice may have
    // moved.
    EXPECT_EQ(vcount(service, uid), "0");
    EXPECT_TRUE(query(service, "SELECT * FROM notices").empty());

    // One browser playing it twice in a day counts once; another browser counts too.
    EXPECT_EQ(reportView(site, "cnt12345", viewerId(1000)), 204);
    // The repeat gets the same 204 as the first report. Only the count, still at 1 below, shows
    // that it was left out.
    EXPECT_EQ(reportView(site, "cnt12345", viewerId(1000)), 204);
    EXPECT_EQ(vcount(service, uid), "1");
    EXPECT_EQ(reportView(site, "cnt12345", viewerId(1001)), 204);
    EXPECT_EQ(vcount(service, uid), "2");
    // The page shows the same count.
    EXPECT_NE(fetch(site, "/s/?v=cnt12345")->body.find("2 views"), std::string::npos);
    // The notice the sender asked for comes with the first counted view, once.
    EXPECT_EQ(query(service, "SELECT vid FROM notices"), std::vector<std::string> { "cnt12345" });

    // Reports that are not the page's own count nothing.
    EXPECT_EQ(
        reportView(site, "cnt12345", viewerId(2000), browserAgent, "http://elsewhere.test"), 403);
    // An id of the wrong form is a bad request, for the viewer as for the clip, whose id here is 7
    // characters long. One of the right form that names no clip is not found.
    EXPECT_EQ(reportView(site, "cnt12345", "not-a-viewer"), 400);
    EXPECT_EQ(reportView(site, "cnt1234", viewerId(2001)), 400);
    EXPECT_EQ(reportView(site, "zzzzzzzz", viewerId(2002)), 404);
    // Still the two browsers from above: none of the refused reports added a view, though each
    // used a viewer id that had not been seen before.
    EXPECT_EQ(vcount(service, uid), "2");
    // Yesterday's viewers are kept no longer than needed to tell them apart.
    EXPECT_EQ(query(service, "SELECT count(*) FROM viewers"), std::vector<std::string> { "2" });
}

TEST(WebServing, MediaAreCachedAndRevalidatedPagesAndFilesCarryTheirHeaders)
{
    ServiceProcess service;
    const std::string site = service.serviceUrl();
    // Files are served from this address and pages from the site's, and the two follow different
    // caching rules.
    const std::string media = service.mediaUrl();
    const std::string uid = signUp(service, "ann@example.com");
    // Returns once the clip can be served. The recid is needed for the thumbnail's address in the
    // table below.
    const std::string recid = uploadReady(service, uid, "web12345");

    struct File
    {
        std::string path;
        const char* type;
    };
    const File files[] = {
        { base + "web12345.mp4", "video/mp4" },
        { base + "web12345.webm", "video/webm" },
        { base + "web12345.777.flv", "video/x-flv" },
        { base + "thumbs/" + recid + ".jpg", "image/jpeg" },
        { base + "previews/web12345.jpg", "image/jpeg" },
    };
    for (const File& file : files) {
        SCOPED_TRACE(file.path);
        // This full answer is what the requests below are measured against: its body for the
        // range, its ETag and date for the conditional ones.
        const auto whole = fetch(media, file.path);
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->status, 200);
        EXPECT_EQ(whole->get_header_value("Content-Type"), file.type);
        EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes");
        // The lifetime is 365 days in seconds, and immutable tells the browser not to ask again
        // even when the page is reloaded.
        EXPECT_EQ(whole->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
        const std::string etag = whole->get_header_value("ETag");
        const std::string modified = whole->get_header_value("Last-Modified");
        // The tag must begin with the quote itself, so a weak one, which begins with W/, would
        // fail here.
        EXPECT_TRUE(etag.starts_with('"') && etag.ends_with('"')) << etag;
        EXPECT_TRUE(modified.ends_with(" GMT")) << modified;

        // Both ends of a range are included, so 10-19 is ten bytes, the same as ten characters
        // from offset 10.
        const auto part = fetch(media, file.path, { { "Range", "bytes=10-19" } });
        EXPECT_EQ(part->status, 206);
        EXPECT_EQ(part->body, whole->body.substr(10, 10));
        // Three ways to say that the copy is current. The second puts the tag in a list after
        // another one and marks it weak; If-None-Match compares without regard to that mark, so it
        // still has to match.
        for (const auto& [header, value] :
            std::initializer_list<std::pair<const char*, std::string>> { { "If-None-Match", etag },
                { "If-None-Match", "\"other\", W/" + etag }, { "If-Modified-Since", modified } }) {
            const auto again = fetch(media, file.path, { { header, value } });
            EXPECT_EQ(again->status, 304) << header << ": " << value;
            EXPECT_TRUE(again->body.empty());
            // The tag is repeated on a 304, so the browser can go on using it for the copy it has.
            EXPECT_EQ(again->get_header_value("ETag"), etag);
        }
        // A tag that differs, or a date older than the file, means that the copy is out of date,
        // so the whole file comes again.
        EXPECT_EQ(fetch(media, file.path, { { "If-None-Match", "\"other\"" } })->status, 200);
        EXPECT_EQ(
            fetch(media, file.path, { { "If-Modified-Since", "Sat, 01 Jan 2000 00:00:00 GMT" } })
                ->status,
            200);
    }
    // The MP4 starts with its index, so a browser plays it before the rest arrives.
    const std::string mp4 = fetch(media, base + "web12345.mp4")->body;
    // If moov is missing its position is npos, which is less than nothing, so that fails as well.
    EXPECT_LT(mp4.find("moov"), mp4.find("mdat"));

    // Pages live briefly, so a delete takes effect; a HEAD answers like a GET, without a body.
    const auto page = fetch(site, "/s/?v=web12345", {}, true);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_TRUE(page->body.empty());
    // A browser may show its copy for up to a minute. That is short beside the year allowed for
    // media, because a page changes with its clip's state.
    EXPECT_EQ(page->get_header_value("Cache-Control"), "max-age=60");

    // Both addresses give the same kind of picture. The one ending in .ico is SVG too, so its type
    // has to say so.
    for (const char* icon : { "/favicon.ico", "/favicon.svg" }) {
        const auto answer = fetch(site, icon);
        EXPECT_EQ(answer->status, 200) << icon;
        EXPECT_EQ(answer->get_header_value("Content-Type"), "image/svg+xml") << icon;
        EXPECT_TRUE(findTag(startTags(answer->body), "svg")) << icon;
    }
    const auto robots = fetch(site, "/robots.txt");
    EXPECT_EQ(robots->status, 200);
    EXPECT_EQ(robots->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    // The line ends are part of the text searched for, so the two lines must follow each other
    // directly and hold nothing more.
    EXPECT_NE(robots->body.find("User-agent: *\nAllow: /\n"), std::string::npos);
    const auto script = fetch(site, "/s/player.js");
    // With nosniff a browser runs a script only if its type is a JavaScript one, so these two
    // headers have to be right together or the player's script would not run.
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(script->get_header_value("X-Content-Type-Options"), "nosniff");
}

} // namespace pelumo::test
