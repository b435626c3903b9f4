// The service's pure rules, where a table shows more than a round trip could.

#include "api/viewcount.h"
#include "front/forms.h"
#include "front/forwarding.h"
#include "front/multipart.h"
#include "front/routepattern.h"
#include "media/probe.h"
#include "store/clipstore.h"
#include "store/database.h"
#include "store/loginthrottle.h"
#include "store/schema.h"
#include "support.h"
#include "support/pacifictime.h"
#include "support/process.h"
#include "support/validation.h"

#include <cstddef>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

using namespace pelumo;
using namespace pelumo::test;

// Calls the service's parsers, formatters and stores directly and compares their answers with
// tables of inputs and expected results, so that a failing row prints its own input or name. Rules
// that depend on state run over a real database, migrated before the test body relies on it. Days
// and times are passed in as arguments there, so long waits are tested without sleeping. The
// Throttle tests run once for each engine, on a fresh database. The Process tests start real
// programs, in one test from a thread on which a system call is made to fail.
TEST(PacificTime, FollowsDaylightSavingEdges)
{
    struct Row
    {
        std::int64_t utc;
        const char* shown;
    };
    // The daylight saving rows come in pairs one second apart, either side of a change. In March
    // 09:59:59 UTC less 8 hours is 1:59 AM, and the next second less 7 hours is 3:00 AM, so the
    // hour from 2:00 is never shown. In November the offset goes from 7 to 8 hours and 1:00 AM
    // follows 1:59 AM, so the shown text alone cannot tell those two hours apart.
    const Row rows[] = {
        { 1736942400, "Jan 15, 2025 4:00 AM" }, // 12:00 UTC in winter: UTC-8
        { 1741514399, "Mar 9, 2025 1:59 AM" }, // 09:59:59 UTC, last second of standard time
        { 1741514400, "Mar 9, 2025 3:00 AM" }, // 10:00 UTC: clocks jump to 3:00 PDT
        { 1762073999, "Nov 2, 2025 1:59 AM" }, // 08:59:59 UTC, still PDT
        { 1762074000, "Nov 2, 2025 1:00 AM" }, // 09:00 UTC: back to 1:00 PST
        { 1767225600, "Dec 31, 2025 4:00 PM" }, // New Year in UTC is still the old year here
        { 1750003200, "Jun 15, 2025 9:00 AM" }, // 16:00 UTC in summer: UTC-7
        { 1750032000, "Jun 15, 2025 5:00 PM" },
        { 1749970800, "Jun 15, 2025 12:00 AM" }, // midnight is 12 AM
    };
    for (const Row& row : rows)
        EXPECT_EQ(pacificDisplayTime(row.utc), row.shown) << row.utc;
}

TEST(AddressTest, MatchesTheAppsRule)
{
    // The app's tests read the same cases.
    std::ifstream cases(PELUMO_TEST_DATA "/email-addresses.txt");
    // Without this stop a file that cannot be opened would look like one without lines.
    ASSERT_TRUE(cases) << PELUMO_TEST_DATA;
    int rows = 0;
    for (std::string line; std::getline(cases, line);) {
        if (line.empty() || line.front() == '#')
            continue;
        const auto name = line.find('\t');
        const auto verdict = line.find('\t', name + 1);
        ASSERT_NE(verdict, std::string::npos) << line;
        const auto valid = line.substr(name + 1, verdict - name - 1);
        ASSERT_TRUE(valid == "yes" || valid == "no") << line;
        // Everything after the second tab belongs to the address, so a case may be empty or hold
        // spaces or further tabs.
        const auto text = line.substr(verdict + 1);
        EXPECT_EQ(isEmailAddress(text), valid == "yes") << line.substr(0, name) << ": " << text;
        ++rows;
    }
    // A file of blank lines and # lines would otherwise pass without having tested an address.
    EXPECT_GT(rows, 0);
}

TEST(ViewCount, BrowsersArePeopleAndPreviewFetchersAreNot)
{
    // Browsers people watch in, phones and desktops: their plays count.
    for (const char* browser :
        { "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, "
          "like Gecko) Version/17.4 Mobile/15E148 Safari/604.1",
            "Mozilla/5.0 (Linux; Android 14; SM-S918B) AppleWebKit/537.36 (KHTML, like Gecko) "
            "SamsungBrowser/24.0 Chrome/117.0.0.0 Mobile Safari/537.36",
            "Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/124.0.0.0 Mobile Safari/537.36",
            "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/124.0.0.0 Safari/537.36 Edg/124.0.0.0",
            "Mozilla/5.0 (X11; Linux x86_64; rv:125.0) Gecko/20100101 Firefox/125.0",
            "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
            "HeadlessChrome/156.0.0.0 Safari/537.36" })
        EXPECT_FALSE(isAutomatedFetcher(browser)) << browser;
    // The name of the fetcher may stand at the start or inside a Mozilla string, in differing
    // case. A request that gives no agent, or just blanks, is taken for a fetcher too.
    for (const char* fetcher : { "facebookexternalhit/1.1", "Twitterbot/1.0",
             "Slackbot-LinkExpanding 1.0 (+https://api.slack.com/robots)", "WhatsApp/2.23.20.0 A",
             "TelegramBot (like TwitterBot)", "Mozilla/5.0 (compatible; Discordbot/2.0)",
             "Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)",
             "Wget/1.21.3", "Go-http-client/1.1", "", "  " })
        EXPECT_TRUE(isAutomatedFetcher(fetcher)) << fetcher;

    // A viewer id is exactly 32 lowercase hex digits. The refused ones are empty, one digit short,
    // in capitals, one digit long, and of the right length but ending in a quote.
    EXPECT_TRUE(isViewerId("0123456789abcdef0123456789abcdef"));
    for (const char* bad :
        { "", "0123456789abcdef0123456789abcde", "0123456789ABCDEF0123456789ABCDEF",
            "0123456789abcdef0123456789abcdef0", "0123456789abcdef0123456789abcde'" })
        EXPECT_FALSE(isViewerId(bad)) << bad;
}

TEST(ViewCount, AViewerCountsOnceADayAndOnlyRecentDaysAreKept)
{
    // mkdtemp writes the folder's real name over the six X characters, so it needs a string of our
    // own that it can change.
    std::string folder = (std::filesystem::temp_directory_path() / "pelumo-views-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(folder.data()));
    {
        // The database, the store and the statement live in this inner block, so they are gone
        // before the folder is removed below.
        Database database({ Engine::Sqlite, folder + "/pelumo.db" }, 1);
        migrate(*database.acquire());
        // The clip inserted below names uid 7 as its owner, so the account comes first.
        database.acquire()->exec("INSERT INTO accounts (uid, email, username, pwhash, created)"
                                 " VALUES (7, 'a@example.com', 'Ann', 'x', 0)");
        ClipStore clips(database);
        NewClip clip;
        clip.vid = "day12345";
        clip.uid = 7;
        clip.sender = "Ann";
        clip.plan = "copy";
        clip.width = 320;
        clip.height = 240;
        clip.orient = "landscape";
        clip.thumbsize = "160x120";
        clips.insert(clip);
        // Not counted before it can be played.
        EXPECT_FALSE(clips.countView("day12345", viewerId(1), 100));
        ASSERT_TRUE(clips.markReady("day12345"));

        // Folds two kinds of "no" into one: no view at all, as for the clip that was not ready
        // above, and a view that was seen but not counted.
        const auto counted = [&](int viewer, std::int64_t day) {
            const auto view = clips.countView("day12345", viewerId(viewer), day);
            return view && view->counted;
        };
        // Four of these calls count: viewer 1 on day 100, viewer 2 on day 100, viewer 1 again on
        // day 101, and viewer 3 on day 103. That makes the 4 views expected below.
        EXPECT_TRUE(counted(1, 100));
        EXPECT_FALSE(counted(1, 100));
        EXPECT_TRUE(counted(2, 100));
        EXPECT_TRUE(counted(1, 101));
        EXPECT_FALSE(counted(2, 100)); // yesterday's are still told apart
        // Day 103 skips a day, so the rows of both day 100 and day 101 are older than yesterday
        // and go. Viewer 3's own row is the one left.
        EXPECT_TRUE(counted(3, 103));
        EXPECT_EQ(clips.byVideo("day12345")->views, 4);
        auto db = database.acquire();
        auto left = db->prepare("SELECT count(*) FROM viewers");
        ASSERT_TRUE(left.step());
        EXPECT_EQ(left.integer(0), 1); // only today's
    }
    std::filesystem::remove_all(folder);
}

TEST(Forwarding, OnlyTrustedProxiesNameTheClient)
{
    struct Row
    {
        // The peer is the address the connection comes from, forwardedFor the text of the header,
        // and client the address the rule must settle on.
        const char* name;
        const char* peer;
        const char* forwardedFor;
        const char* client;
    };
    const std::vector<std::string> proxies { "127.0.0.1", "10.0.0.7", "::1" };
    const Row rows[] = {
        { "no proxy: the header is the client's own text", "192.0.2.1", "203.0.113.5",
            "192.0.2.1" },
        { "one trusted proxy", "127.0.0.1", "203.0.113.5", "203.0.113.5" },
        { "the client's own entry left of the proxy's is ignored", "127.0.0.1",
            "198.51.100.9, 203.0.113.5", "203.0.113.5" },
        { "two trusted proxies in a row", "127.0.0.1", "203.0.113.5,10.0.0.7", "203.0.113.5" },
        { "only trusted proxies: the leftmost", "127.0.0.1", "10.0.0.7", "10.0.0.7" },
        { "a proxy without the header is the client", "127.0.0.1", "", "127.0.0.1" },
        { "not an address: the proxy stays the client", "127.0.0.1", "unknown", "127.0.0.1" },
        { "a port is not an address", "127.0.0.1", "203.0.113.5:443", "127.0.0.1" },
        { "IPv6 in one spelling", "::1", "2001:DB8:0:0::1", "2001:db8::1" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(clientAddress(row.peer, row.forwardedFor, proxies), row.client) << row.name;
}

TEST(Routes, APathTakesARouteOnlyWhenItMatchesTheWholePattern)
{
    struct Row
    {
        const char* pattern;
        // A std::string and not a C string, because one row holds a NUL: the six characters of the
        // path plus the NUL make the 7 bytes given, and a C string would end before it and match.
        std::string path;
        bool matches;
        std::string group;
    };
    // The whole path has to fit, with its case and its last slash. The dot in the advert pattern
    // is escaped, which is why "42xpng" is refused.
    const std::vector<Row> rows = {
        { "/chk2/", "/chk2/", true, "" },
        { "/chk2/", "/chk2", false, "" },
        { "/chk2/", "/chk2/x", false, "" },
        { "/chk2/", "/CHK2/", false, "" },
        { "/chk2/", std::string("/chk2/\0", 7), false, "" },
        { "/", "/", true, "" },
        { "/", "", false, "" },
        { R"(/adverts/([0-9]{1,9})\.png)", "/adverts/42.png", true, "42" },
        { R"(/adverts/([0-9]{1,9})\.png)", "/adverts/42.png/", false, "" },
        { R"(/adverts/([0-9]{1,9})\.png)", "/adverts/42xpng", false, "" },
    };
    for (const Row& row : rows) {
        // The groups hold iterators into the matched string. It is the row's own path, which
        // outlives them.
        std::smatch groups;
        const bool matched = http::RoutePattern(row.pattern).match(row.path, groups);
        EXPECT_EQ(matched, row.matches) << row.pattern << " " << row.path;
        // An empty group in the table means that there is nothing to compare, as with the literal
        // patterns.
        if (matched && !row.group.empty()) {
            // The whole match counts as the first group, so one captured number makes two.
            ASSERT_EQ(groups.size(), 2u) << row.pattern;
            EXPECT_EQ(groups[1].str(), row.group) << row.pattern;
        }
    }
}

TEST(Multipart, PartsAreTheSameInPiecesOfAnySize)
{
    // The delimiter between parts is CR LF and "--xyz", 7 bytes. The second part's data begins
    // with CR LF and "--xy", and repeats such beginnings in other forms, so the parser has to hold
    // back bytes that may become a delimiter and then give them out unchanged when they do not.
    const std::string body = "--xyz\r\nContent-Disposition: form-data; name=\"vid\"\r\n\r\nabc12345"
                             "\r\n--xyz\r\nContent-Disposition: form-data; name=\"uploadfile\"; "
                             "filename=\"a.mp4\"\r\nContent-Type: video/mp4\r\n\r\n\r\n--xy\r\n-"
                             "0123456789\r\n--x\r\r\n--xyabcdefghij\r\n--xyz--\r\nepilogue";
    // Pieces of 1 cut the delimiter at every byte, 6, 7 and 8 lie around its length, and 4096
    // takes the whole body in one call.
    for (const std::size_t piece : { 1, 2, 6, 7, 8, 9, 13, 64, 4096 }) {
        // Heads and data go into one string, so the order of the callbacks is checked too, while
        // it does not matter into how many runs the parser cuts a part's data.
        std::string seen;
        http::MultipartParser parser(
            "xyz",
            [&](const http::MultipartFormData& part) {
                seen += "[" + part.name + "|" + part.filename + "|" + part.content_type + "]";
                return true;
            },
            [&](const char* data, std::size_t size) {
                seen.append(data, size);
                return true;
            });
        // The last piece is cut to what is left. The text after the closing delimiter is fed as
        // well, and feed must go on returning true for it.
        for (std::size_t at = 0; at < body.size(); at += piece)
            ASSERT_TRUE(parser.feed(body.data() + at, std::min(piece, body.size() - at))) << piece;
        EXPECT_TRUE(parser.done()) << piece;
        // Starts of a delimiter inside a part are its bytes.
        EXPECT_EQ(seen,
            "[vid||]abc12345[uploadfile|a.mp4|video/mp4]\r\n--xy\r\n-0123456789\r\n--x\r\r\n--"
            "xyabcdefghij")
            << piece;
    }
}

TEST(Multipart, MalformedBodiesAndRefusalsStopIt)
{
    struct Row
    {
        const char* name;
        std::string body;
        // What feed must return for the body given in one call, and below it whether done may then
        // report a complete body. A body that just stops is no error to feed; done alone tells
        // that it is incomplete.
        bool fed;
        bool done;
    };
    const std::string part = "--b\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n1";
    // After a delimiter come either a line end or two dashes, so "--bxx" is an error. The head of
    // 9000 filler bytes passes the bound of 8192 before its blank line is reached. The last row is
    // well formed, and fails because the first callback returns false for that name.
    const Row rows[] = {
        { "no closing delimiter", part, true, false },
        { "junk after a delimiter",
            "--b\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n1\r\n--bxx", false, false },
        { "a part without a name", "--b\r\nContent-Disposition: form-data\r\n\r\n1\r\n--b--", false,
            false },
        { "a head over 8 KiB", "--b\r\nX: " + std::string(9000, 'h') + "\r\n\r\n", false, false },
        { "a refused part", "--b\r\nContent-Disposition: form-data; name=\"nope\"\r\n\r\n--b--",
            false, false },
    };
    for (const Row& row : rows) {
        http::MultipartParser parser(
            "b", [](const http::MultipartFormData& part) { return part.name != "nope"; },
            [](const char*, std::size_t) { return true; });
        EXPECT_EQ(parser.feed(row.body.data(), row.body.size()), row.fed) << row.name;
        EXPECT_EQ(parser.done(), row.done) << row.name;
    }
    // Quotes around the boundary are taken off and the space inside them is kept. A missing
    // boundary gives no value, and neither does one of 71 characters, one above the 70 that MIME
    // allows.
    EXPECT_EQ(http::multipartBoundary("multipart/form-data; boundary=\"q r\""), "q r");
    EXPECT_FALSE(http::multipartBoundary("multipart/form-data"));
    EXPECT_FALSE(http::multipartBoundary("multipart/form-data; boundary=" + std::string(71, 'b')));
}

TEST(Ids, OnlyCanonicalPositive31BitDecimals)
{
    // The largest id is 2147483647, and one more is refused rather than wrapped to a negative
    // number. Leading zeros, signs and blanks are refused as well, so an id has a single spelling.
    EXPECT_EQ(parseId("1"), 1);
    EXPECT_EQ(parseId("2147483647"), 2147483647);
    for (const char* bad :
        { "", "0", "007", "-1", "+1", "2147483648", "99999999999", "1e3", " 1", "1 ", "0x10" })
        EXPECT_FALSE(parseId(bad)) << bad;
    // The last three refused ids have the right length of 8, so it is their characters that rule
    // them out.
    EXPECT_TRUE(isVideoId("0a1b2c3d"));
    for (const char* bad :
        { "0a1b2c3", "0a1b2c3d4", "0A1B2C3D", "../../x1", "abc%2e12", "abcd 123" })
        EXPECT_FALSE(isVideoId(bad)) << bad;
}

TEST(Text, Utf8LengthsAndPasswords)
{
    // Lengths count code points, not bytes: the four letters here take 8 bytes in UTF-8, and the
    // single sign below takes 4.
    EXPECT_EQ(utf8Length("äöüß"), 4u);
    EXPECT_EQ(utf8Length("\xf0\x9f\x8e\xa5"), 1u);
    // In turn: a byte that UTF-8 never uses, a two-byte start without its second byte, a slash
    // spelled in two bytes, a surrogate, and a three-byte start that lacks its last byte.
    for (const char* bad : { "\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x82" })
        EXPECT_FALSE(utf8Length(bad)) << static_cast<int>(static_cast<unsigned char>(bad[0]));
    // The minimum of four is counted in characters too: three umlauts are 6 bytes and still too
    // short. The login rule has a lower bound than the signup rule.
    EXPECT_TRUE(isSignupPassword("äöüß"));
    EXPECT_FALSE(isSignupPassword("äöü"));
    EXPECT_TRUE(isLoginPassword("x"));
}

TEST(FormAnswer, EncodesSoThatPlusNeverStandsForSpace)
{
    // A literal plus becomes %2B and a space %20, so a reader that turns plus into space and one
    // that does not get the same name. The separators & and = are encoded inside values, or
    // "a&b=c;d" would read as a second field.
    EXPECT_EQ(FormAnswer().add("username", "Ann + Bob").add("x", "a&b=c;d").text(),
        "username=Ann%20%2B%20Bob&x=a%26b%3Dc%3Bd");
    EXPECT_EQ(htmlEscape("<a href=\"x\">'&'</a>"),
        "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

TEST(Probe, ReadsStreamsAndTurnsRotatedSizes)
{
    // Each section is a line of fields split by bars. A rotation of -90 is kept as 270, the same
    // turn counted from 0 up, and a quarter turn swaps the shown sides: 640 by 360 becomes 360 by
    // 640.
    const auto info = parseProbe("stream|codec_name=h264|codec_type=video|width=640|height=360|"
                                 "pix_fmt=yuv420p|side_data|rotation=-90\n\n"
                                 "stream|codec_name=aac|codec_type=audio\n"
                                 "format|format_name=mov,mp4|duration=2.5\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->rotation, 270);
    EXPECT_EQ(info->shownWidth(), 360);
    EXPECT_EQ(info->shownHeight(), 640);
    EXPECT_FALSE(info->fitsAsIs()); // FLV cannot carry the rotation
    // Sound alone gives no result, and neither does a duration that is not a number.
    EXPECT_FALSE(parseProbe("stream|codec_name=aac|codec_type=audio\nformat|duration=1\n"));
    EXPECT_FALSE(parseProbe("stream|codec_name=h264|codec_type=video|width=640|height=360\n"
                            "format|duration=N/A\n"));
    // Thumbnails are fitted into 360 by 240. For 240 by 360 the height decides: 240/360 is 2/3,
    // and 2/3 of 240 is 160. For 4000 by 10 the height would come to 0.9, so it is held at 2.
    EXPECT_EQ(thumbnailSize(360, 240).width, 360);
    EXPECT_EQ(thumbnailSize(360, 240).height, 240);
    EXPECT_EQ(thumbnailSize(240, 360).width, 160);
    EXPECT_EQ(thumbnailSize(240, 360).height, 240);
    EXPECT_EQ(thumbnailSize(1280, 720).width, 360);
    EXPECT_EQ(thumbnailSize(4000, 10).height, 2);
}

namespace {

// A throttle over a fresh database of the row's engine.
class Throttle : public testing::TestWithParam<Engine>
{
protected:
    Throttle()
        : m_folder(temporaryFolder())
        , m_database(address(), 4)
        , throttle(m_database)
    {
        // The throttle is built before the tables exist, so they must be there before a test body
        // first reserves.
        migrate(*m_database.acquire());
    }
    // This body runs before the members are destroyed, so the folder goes while m_database still
    // exists. Linux lets open files be unlinked.
    ~Throttle() override { std::filesystem::remove_all(m_folder); }

    // Static because it runs in the initialiser list, before any member is there to use.
    static std::filesystem::path temporaryFolder()
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "pelumo-throttle-XXXXXX").string();
        // A gtest ASSERT returns without a value and cannot stand in a function that returns one,
        // so a failure is thrown.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder");
        return pattern;
    }

    // Reads m_folder, so it may be called only once that member is set. With Postgres a call asks
    // the shared cluster for a new database, so the constructor calls it once and m_database keeps
    // the result.
    DatabaseAddress address() const
    {
        if (GetParam() == Engine::Sqlite)
            return { Engine::Sqlite, (m_folder / "pelumo.db").string() };
        return { Engine::Postgres, PgCluster::shared().createDatabase() };
    }

    // Members are built in the order they are declared here, not in that of the constructor's
    // list. The database needs the folder and the throttle needs the database, so this order must
    // stay.
    std::filesystem::path m_folder;
    Database m_database;
    LoginThrottle throttle;
};

} // namespace

TEST_P(Throttle, WaitDoublesUpToABoundAndSuccessClearsIt)
{
    // One reading of the clock serves the whole test. Later moments are this one plus a duration.
    const auto start = LoginThrottle::Clock::now();
    const auto fail = [&](const std::string& address, LoginThrottle::Clock::time_point at) {
        auto attempt = throttle.reserve(address, "10.0.0.1", at);
        ASSERT_TRUE(attempt) << address;
        attempt->failed(at);
    };
    // The attempt reserved here is dropped at once and so gives its place back. Asking therefore
    // leaves the count as it was.
    const auto mayTry = [&](const std::string& address, LoginThrottle::Clock::time_point at) {
        return throttle.reserve(address, "10.0.0.1", at).has_value();
    };
    for (int i = 0; i < LoginThrottle::freeFailures - 1; ++i) {
        fail("Ann@x.com", start);
        EXPECT_TRUE(mayTry("ann@x.com", start));
    }
    // This failure reaches the free number and brings a wait of 1 second. The next one, at second
    // 1, doubles it to 2, so a try is refused at 2.999 seconds and allowed at 3.
    fail("ann@x.com", start);
    EXPECT_FALSE(mayTry("ANN@x.com", start));
    EXPECT_TRUE(mayTry("ann@x.com", start + std::chrono::seconds(1)));
    fail("ann@x.com", start + std::chrono::seconds(1));
    EXPECT_FALSE(mayTry("ann@x.com", start + std::chrono::milliseconds(2999)));
    EXPECT_TRUE(mayTry("ann@x.com", start + std::chrono::seconds(3)));
    EXPECT_TRUE(mayTry("bob@x.com", start));

    // Every round must be let in exactly longestWait after the one before, or fail's own check
    // reports it. Forty doublings without a bound would be far past that.
    auto later = start + std::chrono::seconds(3);
    for (int i = 0; i < 40; ++i) {
        fail("ann@x.com", later);
        later += LoginThrottle::longestWait;
    }
    // The last failure was longestWait ago: the wait stopped doubling there.
    EXPECT_FALSE(mayTry("ann@x.com", later - std::chrono::seconds(1)));
    auto attempt = throttle.reserve("ann@x.com", "10.0.0.1", later);
    ASSERT_TRUE(attempt);
    attempt->succeeded();
    EXPECT_TRUE(mayTry("ann@x.com", later));
}

TEST_P(Throttle, TriesUnderWayCountAndOtherClientsAreNotHeldBack)
{
    const auto now = LoginThrottle::Clock::now();
    // Holding the attempts keeps their places taken; letting one go would free its place.
    std::vector<LoginThrottle::Attempt> underWay;
    for (int i = 0; i < LoginThrottle::freeFailures; ++i) {
        auto attempt = throttle.reserve("ann@x.com", "10.0.0.1", now);
        ASSERT_TRUE(attempt) << i;
        underWay.push_back(std::move(*attempt));
    }
    // Nothing has failed yet: tries still under way fill the free places by themselves. The same
    // account from another client address has a count of its own.
    EXPECT_FALSE(throttle.reserve("ann@x.com", "10.0.0.1", now));
    EXPECT_TRUE(throttle.reserve("ann@x.com", "10.0.0.2", now));
    // A try whose check never ran gives its place back; a failed one keeps it.
    underWay.pop_back();
    EXPECT_TRUE(throttle.reserve("ann@x.com", "10.0.0.1", now));
    for (auto& attempt : underWay)
        attempt.failed(now);
    // The failures now number one less than the free places, so this try takes the last one. While
    // it is held the next is refused, and when it fails the place stays used.
    auto last = throttle.reserve("ann@x.com", "10.0.0.1", now);
    ASSERT_TRUE(last);
    EXPECT_FALSE(throttle.reserve("ann@x.com", "10.0.0.1", now));
    last->failed(now);
    EXPECT_FALSE(throttle.reserve("ann@x.com", "10.0.0.1", now));
    EXPECT_TRUE(throttle.reserve("ann@x.com", "10.0.0.2", now));
}

TEST_P(Throttle, APlaceNeverSettledComesFreeAfterTheLongestCheck)
{
    const auto now = LoginThrottle::Clock::now();
    const std::string key = "ann@x.com";
    // As an instance that died mid-check leaves them: taken, never given back.
    std::vector<LoginThrottle::Attempt> lost;
    for (int i = 0; i < LoginThrottle::freeFailures; ++i)
        lost.push_back(std::move(*throttle.reserve(key, "10.0.0.1", now)));
    // The attempts in lost still exist at both checks, so it is the time passed in, not their
    // destruction, that frees the places.
    EXPECT_FALSE(throttle.reserve(key, "10.0.0.1", now));
    EXPECT_TRUE(throttle.reserve(key, "10.0.0.1", now + LoginThrottle::longestCheck));
}

TEST_P(Throttle, TriesThatSettleDoNotKeepALostPlaceTaken)
{
    const auto start = LoginThrottle::Clock::now();
    const std::string key = "ann@x.com";
    // One place is left free, and the logins below take it and give it back over and over.
    std::vector<LoginThrottle::Attempt> lost;
    for (int i = 0; i < LoginThrottle::freeFailures - 1; ++i)
        lost.push_back(std::move(*throttle.reserve(key, "10.0.0.1", start)));
    // The owner goes on logging in through the instance still alive.
    for (auto at = start; at < start + LoginThrottle::longestCheck; at += std::chrono::seconds(5)) {
        auto attempt = throttle.reserve(key, "10.0.0.1", at);
        ASSERT_TRUE(attempt);
        attempt->succeeded();
    }
    // All lost places have run out by now, although tries kept settling on the same key in
    // between. If those had renewed the lost places, they would still count here.
    const auto later = start + LoginThrottle::longestCheck + std::chrono::seconds(1);
    std::vector<LoginThrottle::Attempt> together;
    // The attempts are held together, so the last of them gets in only if no lost place is still
    // counted.
    for (int i = 0; i < LoginThrottle::freeFailures; ++i) {
        auto attempt = throttle.reserve(key, "10.0.0.1", later);
        ASSERT_TRUE(attempt) << i;
        together.push_back(std::move(*attempt));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Throttle, testing::ValuesIn(engines),
    [](const auto& row) { return nameOf(row.param); });

TEST(Process, ArgumentsStayLiteralAndTheTimeLimitHolds)
{
    // The arguments reach the program as they are, with no shell between, so the substitutions and
    // the redirection come back as plain text.
    const ProcessResult echoed
        = runProcess({ "printf", "%s", "a;b $(rm -rf x) `y` > z" }, std::chrono::seconds(10), -1);
    EXPECT_TRUE(echoed.succeeded());
    EXPECT_EQ(echoed.output, "a;b $(rm -rf x) `y` > z");

    const auto started = std::chrono::steady_clock::now();
    const ProcessResult slow = runProcess({ "sleep", "30" }, std::chrono::milliseconds(200), -1);
    EXPECT_EQ(slow.end, ProcessResult::End::TimedOut);
    // Loose enough for a busy machine, yet well under the 30 seconds that waiting for sleep to
    // finish would take.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

    // A program that runs and fails has an exit code, while one that cannot be run at all ends as
    // NotStarted.
    EXPECT_EQ(runProcess({ "false" }, std::chrono::seconds(10), -1).exitCode, 1);
    EXPECT_EQ(runProcess({ "/no/such/program" }, std::chrono::seconds(10), -1).end,
        ProcessResult::End::NotStarted);
}

namespace {

// Runs work on a thread of its own on which pidfd_open fails with ENOSYS, as on kernels
// before 5.3 and in some sandboxes. The filter binds that thread and what it starts only.
template <typename Work> auto withoutPidfd(Work work)
{
    // A seccomp filter cannot be taken off a thread again, so it is put on a new one that ends
    // with the work. Capturing work by reference is sound because get waits for the thread; it
    // also passes on the result or an exception.
    return std::async(std::launch::async, [&work] {
        // Loads the system call's number and compares it. On pidfd_open the jump skips 0
        // instructions and reaches the ENOSYS return; on other calls it skips 1 and reaches the
        // allow.
        sock_filter code[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program { static_cast<unsigned short>(std::size(code)), code };
        // The first call has to come before the second: without it the kernel refuses a filter
        // from a process that lacks privileges.
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
            || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            throw std::runtime_error("cannot install the seccomp filter");
        return work();
    }).get();
}

} // namespace

TEST(Process, WithoutPidfdTheExitAndTheTimeLimitAreStillSeen)
{
    const auto [quick, slow] = withoutPidfd([] {
        return std::pair { runProcess({ "sh", "-c", "exit 3" }, std::chrono::seconds(20), -1),
            runProcess({ "sleep", "30" }, std::chrono::milliseconds(200), -1) };
    });
    EXPECT_EQ(quick.end, ProcessResult::End::Exited);
    // An exit code of 3 cannot be mistaken for a default 0 or for the common failure code 1.
    EXPECT_EQ(quick.exitCode, 3);
    EXPECT_EQ(slow.end, ProcessResult::End::TimedOut);
}

TEST(Process, KeepsTheLastFourKibOfItsErrors)
{
    // The lines come to 10 times 7, 90 times 8 and 400 times 9 bytes, 4390 in all. That is 294
    // more than the tail holds, so the first lines have to drop out and the last ones stay.
    const ProcessResult result = runProcess(
        { "sh", "-c", "i=0; while [ $i -lt 500 ]; do echo line $i >&2; i=$((i+1)); done; exit 1" },
        std::chrono::seconds(20), -1);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errorTail.size(), 4096u);
    EXPECT_TRUE(result.errorTail.ends_with("line 498\nline 499\n")) << result.errorTail;
    EXPECT_TRUE(result.output.empty());
}
