// The whole road of one message through the service, as the app and a recipient walk it.

#include "support.h"

#include <gtest/gtest.h>
#include <regex>

using namespace pelumo;
using namespace pelumo::test;

namespace {

// Walks sign-up, log-in, upload, listing, watching and deleting over HTTP, once for each entry of
// engines. Each test starts its own service and signs up its own accounts, so none depends on
// another. The answers feed one another: sign-up gives the uid that uploads and listings need, and
// the listing gives the recid that names the thumbnail and is required to delete. An upload is
// waited for until it is served, as the files are not ready when it is accepted. Where HTTP does
// not show an effect, such as a recorded notice, the database is queried directly.
class Journey : public testing::TestWithParam<Engine>
{ };

} // namespace

TEST_P(Journey, SignUpLogInSendWatchListAndDelete)
{
    ServiceProcess service { onEngine(GetParam()) };
    const std::string site = service.serviceUrl();

    // The address is signed up and used in different letter case, and both must mean the same
    // account. The name holds angle brackets to show that it comes back unchanged in the app's
    // answers but escaped on the web page.
    const std::string uid = signUp(service, "Ann@Example.com", "Ann <Admin>", "secret");
    const Answer login = postForm(
        site, "/login/?k=0.25", { { "email", "ann@example.COM" }, { "passwd", "secret" } });
    EXPECT_EQ(login.status, 200);
    EXPECT_EQ(login["resultMsg"], "LOGIN_VALID");
    EXPECT_EQ(login["uid"], uid);
    EXPECT_EQ(login["username"], "Ann <Admin>");
    EXPECT_EQ(login["rectime"], "60");
    EXPECT_EQ(login["viewerpage"], site + "/s/");

    const Answer check = postForm(site, "/chk2/?k=7", { { "uid", uid } });
    EXPECT_EQ(check["resultMsg"], "ACCT_VALID");
    EXPECT_EQ(check["rectime"], "60");
    EXPECT_EQ(check["viewerpage"], site + "/s/");

    // The "1" asks for a notice at the first view, which is checked further down.
    const Fetched sent = upload(service, { "abc12345", uid, "1", "Ann <Admin>", tinyClip() });
    ASSERT_EQ(sent.status, 200) << sent.body;
    ASSERT_TRUE(waitUntilServed(service, "abc12345"));

    const Answer list = postForm(site, "/getvids/?k=3", { { "uid", uid } });
    EXPECT_EQ(list["resultMsg"], "REQUEST_VALID");
    const std::string recid = list["videoids"];
    // A plain decimal number without a leading zero, which also rules out the "0" that stands for
    // an empty list.
    EXPECT_TRUE(std::regex_match(recid, std::regex("[1-9][0-9]*"))) << recid;
    EXPECT_EQ(list["movieids"], "abc12345");
    EXPECT_EQ(list["vcount"], "0");
    EXPECT_EQ(list["orients"], "landscape");
    EXPECT_EQ(list["thumbsize"], "360x240");
    // Only the shape is checked, as the time depends on the run: the day and the hour may have one
    // digit or two, the minutes always two.
    EXPECT_TRUE(std::regex_match(list["cdates"],
        std::regex("[A-Z][a-z]{2} [0-9]{1,2}, 20[0-9]{2} [0-9]{1,2}:[0-9]{2} [AP]M")))
        << list["cdates"];

    const std::string media = service.mediaUrl();
    const Fetched flv = get(media, "/videobank/videogreetings/abc12345.777.flv");
    EXPECT_EQ(flv.status, 200);
    EXPECT_EQ(flv.contentType, "video/x-flv");
    // The first bytes are compared as well as the type, here and for the WebM and the thumbnail,
    // so a wrong file served under the right name and type fails.
    EXPECT_EQ(flv.body.substr(0, 3), "FLV");
    // A negative range asks for the end of the file, here its last 100 bytes. The answer must be
    // 206 and match the tail of the full download.
    const Fetched tail
        = get(media, "/videobank/videogreetings/abc12345.777.flv", { { "Range", "bytes=-100" } });
    EXPECT_EQ(tail.status, 206);
    EXPECT_EQ(tail.body, flv.body.substr(flv.body.size() - 100));
    const Fetched mp4 = get(media, "/videobank/videogreetings/abc12345.mp4");
    EXPECT_EQ(mp4.status, 200);
    EXPECT_EQ(mp4.contentType, "video/mp4");
    // The second source follows in the background.
    ASSERT_TRUE(waitForMedia(service, "/videobank/videogreetings/abc12345.webm"));
    const Fetched webm = get(media, "/videobank/videogreetings/abc12345.webm");
    EXPECT_EQ(webm.status, 200);
    EXPECT_EQ(webm.contentType, "video/webm");
    EXPECT_EQ(webm.body.substr(0, 4), "\x1a\x45\xdf\xa3");
    const Fetched thumb = get(media, "/videobank/videogreetings/thumbs/" + recid + ".jpg");
    EXPECT_EQ(thumb.status, 200);
    EXPECT_EQ(thumb.contentType, "image/jpeg");
    EXPECT_EQ(thumb.body.substr(0, 2), "\xff\xd8");

    // The recipient opens the link; the name is shown escaped.
    const Fetched page = get(site, "/s/?v=abc12345");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Ann &lt;Admin&gt;"), std::string::npos);
    // The raw form must be missing too, as the page could show the name escaped in one place and
    // unescaped in another.
    EXPECT_EQ(page.body.find("<Admin>"), std::string::npos);
    EXPECT_NE(page.body.find("src=\"" + media + "/videobank/videogreetings/abc12345.mp4\""),
        std::string::npos);
    // The page starts the clip muted; its own script, the only one it may run, adds the
    // controls once the clip plays.
    EXPECT_NE(page.body.find("<video id=\"player\" class=\"clip\" data-vid=\"abc12345\" "
                             "playsinline muted autoplay"),
        std::string::npos);
    EXPECT_NE(page.body.find("<source src=\"" + media
                  + "/videobank/videogreetings/abc12345.webm\" type=\"video/webm\">"),
        std::string::npos);
    EXPECT_NE(page.body.find("<script src=\"/s/player.js\" async></script>"), std::string::npos);
    const auto headers = httplib::Client(site).Get("/s/?v=abc12345");
    ASSERT_TRUE(headers);
    const std::string policy = headers->get_header_value("Content-Security-Policy");
    // The semicolon right after 'self' shows that no other script source follows it.
    EXPECT_NE(policy.find("script-src 'self';"), std::string::npos);
    EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
    EXPECT_EQ(policy.find("script-src 'self' 'unsafe-inline'"), std::string::npos);
    const Fetched script = get(site, "/s/player.js");
    EXPECT_EQ(script.status, 200);
    EXPECT_EQ(script.contentType, "text/javascript; charset=utf-8");
    EXPECT_NE(script.body.find("dataset.player"), std::string::npos);
    // Page loads count nothing; each of two viewers' plays counts.
    EXPECT_EQ(postForm(site, "/getvids/", { { "uid", uid } })["vcount"], "0");
    EXPECT_EQ(reportView(site, "abc12345", viewerId(1)), 204);
    EXPECT_EQ(reportView(site, "abc12345", viewerId(2)), 204);
    EXPECT_EQ(postForm(site, "/getvids/", { { "uid", uid } })["vcount"], "2");
    // A notice was asked for with the upload: the first view records exactly one.
    EXPECT_EQ(query(service, "SELECT vid, uid FROM notices"),
        std::vector<std::string> { "abc12345|" + uid });

    // The delete names the owner, the listing's number and the clip together, each taken from
    // earlier answers.
    const Answer removed = postForm(site, "/deletevids/?k=9",
        { { "senderid", uid }, { "recid", recid }, { "videoid", "abc12345" } });
    EXPECT_EQ(removed.status, 200);
    EXPECT_EQ(postForm(site, "/getvids/", { { "uid", uid } })["videoids"], "0");
    EXPECT_EQ(get(media, "/videobank/videogreetings/abc12345.777.flv").status, 404);
    EXPECT_EQ(get(media, "/videobank/videogreetings/abc12345.mp4").status, 404);
    EXPECT_EQ(get(media, "/videobank/videogreetings/abc12345.webm").status, 404);
    EXPECT_EQ(get(media, "/videobank/videogreetings/thumbs/" + recid + ".jpg").status, 404);
    EXPECT_EQ(get(site, "/s/?v=abc12345").status, 404);
    // This was the service's only clip, so after the delete the data folder must hold no files at
    // all, the original included.
    EXPECT_TRUE(listFiles(service.dataDir()).empty());
    EXPECT_TRUE(query(service, "SELECT * FROM notices").empty());
}

TEST_P(Journey, ListIsNewestFirstWithParallelFields)
{
    ServiceProcess service { onEngine(GetParam()) };
    const std::string uid = signUp(service, "ann@example.com");
    uploadReady(service, uid, "aaaaaaa1");
    // A portrait clip follows a landscape one, so that fields listed in a different order from the
    // ids would show.
    uploadReady(service, uid, "bbbbbbb2", portraitClip());

    const Answer list = postForm(service.serviceUrl(), "/getvids/", { { "uid", uid } });
    EXPECT_EQ(list["movieids"], "bbbbbbb2;aaaaaaa1");
    EXPECT_EQ(list["orients"], "portrait;landscape");
    EXPECT_EQ(list["thumbsize"], "160x240;360x240");
    EXPECT_EQ(list["vcount"], "0;0");
    // The values of these fields vary from run to run, so just the number of entries is checked:
    // two clips give one separator.
    for (const char* field : { "videoids", "cdates" }) {
        const std::string items = list[field];
        EXPECT_EQ(std::count(items.begin(), items.end(), ';'), 1) << field;
    }
}

TEST_P(Journey, EmptyAccountListsZero)
{
    ServiceProcess service { onEngine(GetParam()) };
    const std::string uid = signUp(service, "ann@example.com");
    const Answer list = postForm(service.serviceUrl(), "/getvids/", { { "uid", uid } });
    EXPECT_EQ(list["resultMsg"], "REQUEST_VALID");
    // An account without clips answers "0", not an empty field.
    EXPECT_EQ(list["videoids"], "0");
}

TEST_P(Journey, ListShowsEachUploadAfterAnEarlierList)
{
    ServiceProcess service { onEngine(GetParam()) };
    const std::string uid = signUp(service, "ann@example.com");
    // Asked before there is any clip, so that an answer kept from this moment would show up in the
    // next checks.
    EXPECT_EQ(postForm(service.serviceUrl(), "/getvids/", { { "uid", uid } })["movieids"], "0");
    uploadReady(service, uid, "aaaaaaa1");
    EXPECT_EQ(
        postForm(service.serviceUrl(), "/getvids/", { { "uid", uid } })["movieids"], "aaaaaaa1");
    uploadReady(service, uid, "bbbbbbb2");
    EXPECT_EQ(postForm(service.serviceUrl(), "/getvids/", { { "uid", uid } })["movieids"],
        "bbbbbbb2;aaaaaaa1");
}

// The app asks the same two questions again and again: each answer is the first one's until
// something changes, and every change shows in the very next answer.
TEST_P(Journey, RepeatedChecksAndListsFollowEveryChange)
{
    ServiceProcess service { onEngine(GetParam()) };
    const std::string site = service.serviceUrl();
    const std::string uid = signUp(service, "ann@example.com");
    const Answer check = postForm(site, "/chk2/", { { "uid", uid } });
    ASSERT_EQ(check["resultMsg"], "ACCT_VALID");
    for (int i = 0; i < 3; ++i) {
        const Answer again = postForm(site, "/chk2/", { { "uid", uid } });
        EXPECT_EQ(again.status, 200);
        // The whole body is compared, so no field may differ between repeated answers.
        EXPECT_EQ(again.body, check.body);
    }
    // Flipping the lowest bit gives the neighbouring number, 10 for 11 and 11 for 10. Only one
    // account exists at this point, so it belongs to nobody.
    EXPECT_EQ(
        postForm(site, "/chk2/", { { "uid", std::to_string(std::stoll(uid) ^ 1) } })["resultMsg"],
        "ACCT_INVALID");

    const auto list = [&](const std::string& owner) {
        return postForm(site, "/getvids/", { { "uid", owner } });
    };
    const Answer empty = list(uid);
    EXPECT_EQ(empty["videoids"], "0");
    // The empty list is asked for twice, so the upload that follows has to replace an answer
    // already repeated.
    EXPECT_EQ(list(uid).body, empty.body);
    const std::string recid = uploadReady(service, uid, "aaaaaaa1");
    EXPECT_EQ(list(uid)["movieids"], "aaaaaaa1");
    EXPECT_EQ(list(uid)["vcount"], "0");
    EXPECT_EQ(reportView(site, "aaaaaaa1", viewerId(1)), 204);
    EXPECT_EQ(list(uid)["vcount"], "1");
    // Asked again with no change between, so the count must neither fall back to 0 nor rise.
    EXPECT_EQ(list(uid)["vcount"], "1");

    // Another owner's list is its own, before and after the first one's changes.
    const std::string bob = signUp(service, "bob@example.com");
    uploadReady(service, bob, "bbbbbbb2");
    EXPECT_EQ(list(bob)["movieids"], "bbbbbbb2");
    EXPECT_EQ(list(uid)["movieids"], "aaaaaaa1");
    const Answer removed = postForm(site, "/deletevids/",
        { { "senderid", uid }, { "recid", recid }, { "videoid", "aaaaaaa1" } });
    EXPECT_EQ(removed["resultMsg"], "DELETE_VALID");
    EXPECT_EQ(list(uid)["videoids"], "0");
    // The second question checks that the deleted clip does not return once the empty answer is
    // repeated.
    EXPECT_EQ(list(uid)["videoids"], "0");
    EXPECT_EQ(list(bob)["movieids"], "bbbbbbb2");
}

TEST_P(Journey, NoticesAndPublicFlagChangeTheOwnedClip)
{
    ServiceProcess service { onEngine(GetParam()) };
    const std::string site = service.serviceUrl();
    const std::string uid = signUp(service, "ann@example.com");
    // Uploaded with "0", so no notice is asked for yet; the request further down turns it on.
    ASSERT_EQ(upload(service, { "pub12345", uid, "0", "Ann & Bob", tinyClip() }).status, 200);
    ASSERT_TRUE(waitUntilServed(service, "pub12345"));

    // These requests carry their values in the query string, and the uid goes along to name the
    // clip's owner.
    EXPECT_EQ(
        postQuery(site, "/process/processMakePublic.cfm?vid=pub12345&uid=" + uid + "&makePublic=1"),
        200);
    const Fetched home = get(site, "/");
    EXPECT_NE(home.body.find("/s/?v=pub12345"), std::string::npos);
    EXPECT_NE(home.body.find("Ann &amp; Bob"), std::string::npos);
    EXPECT_EQ(
        postQuery(site, "/process/processMakePublic.cfm?vid=pub12345&uid=" + uid + "&makePublic=0"),
        200);
    // Searches for the bare id, so the clip may not appear on the home page in any form, link or
    // not.
    EXPECT_EQ(get(site, "/").body.find("pub12345"), std::string::npos);

    // Turned on after the upload, the notice still comes with the first view, once.
    EXPECT_EQ(postQuery(site,
                  "/process/processSendConfirm.cfm?vid=pub12345&uid=" + uid + "&sendNotice=1"),
        200);
    EXPECT_EQ(reportView(site, "pub12345", viewerId(1)), 204);
    EXPECT_EQ(reportView(site, "pub12345", viewerId(2)), 204);
    // Two viewers have watched, and the count must be one notice, not one for each view.
    EXPECT_EQ(query(service, "SELECT count(*) FROM notices"), std::vector<std::string> { "1" });
}

TEST_P(Journey, WebPagesAndAdverts)
{
    ServiceProcess service { onEngine(GetParam()) };
    const std::string site = service.serviceUrl();
    for (const char* path : { "/", "/?p=3", "/?p=4" }) {
        const Fetched page = get(site, path);
        EXPECT_EQ(page.status, 200) << path;
        EXPECT_EQ(page.contentType, "text/html; charset=utf-8") << path;
    }
    EXPECT_NE(get(site, "/?p=3").body.find("Terms of use"), std::string::npos);
    EXPECT_NE(get(site, "/?p=4").body.find("Password help"), std::string::npos);
    // An unknown page number gets a 404 instead of falling back to the home page.
    EXPECT_EQ(get(site, "/?p=9").status, 404);

    const Answer adverts = postForm(site, "/adverts/?k=5", {});
    const std::string ids = adverts["adslist"];
    const std::string links = adverts["adsurllist"];
    ASSERT_EQ(ids, "1,2,3");
    // The two lists run in parallel, separated by commas: advert 2 belongs to the second link,
    // /?p=3.
    EXPECT_EQ(links, site + "/," + site + "/?p=3," + site + "/?p=4");
    // Each id in the list must have its banner, named by the id; the first eight bytes are the PNG
    // signature.
    for (const char* id : { "1", "2", "3" }) {
        const Fetched banner = get(site, std::string("/adverts/") + id + ".png");
        EXPECT_EQ(banner.status, 200);
        EXPECT_EQ(banner.contentType, "image/png");
        EXPECT_EQ(banner.body.substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
    // One past the last id in the list.
    EXPECT_EQ(get(site, "/adverts/4.png").status, 404);
}

// The name of the engine becomes the end of each test's name, so a failure shows which engine it
// was on. gtest needs these names to be unique.
INSTANTIATE_TEST_SUITE_P(Engines, Journey, testing::ValuesIn(engines),
    [](const auto& row) { return nameOf(row.param); });
