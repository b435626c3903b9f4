// Bad input of every kind, each answered with a clear refusal and nothing changed.

#include "support.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace pelumo;
using namespace pelumo::test;

namespace {

// Two accounts; the first owns one ready clip. Everything a refusal must leave alone is
// compared before and after each row.
class BadInput : public testing::TestWithParam<Engine>
{
protected:
    // One service per engine, made for the first test on it.
    void SetUp() override
    {
        // The lookup creates an empty entry on first use, so a null service means that this engine
        // still has to be set up.
        Setup& setup = setups[GetParam()];
        if (!setup.service) {
            // The low upload cap lets the "over the size cap" row be refused without sending a
            // huge file.
            setup.service = std::make_unique<ServiceProcess>(
                onEngine(GetParam(), withArgs({ "--max-upload", "200000" })));
            setup.owner = signUp(*setup.service, "ann@example.com", "Ann");
            setup.stranger = signUp(*setup.service, "bob@example.com", "Bob");
            // The upload needs the owner's uid, so the sign-up comes first. The clip has to be
            // ready before any snapshot is taken, since one still being processed could change
            // between two snapshots and look like damage done by a bad request.
            setup.recid = uploadReady(*setup.service, setup.owner, "own12345");
        }
        // Points the shared statics at this engine's setup before each test. The row lambdas read
        // them when they run, so they need no captures for them.
        service = setup.service.get();
        owner = setup.owner;
        stranger = setup.stranger;
        recid = setup.recid;
    }
    // Runs once after the last test on all engines. Clearing the map destroys the services, and
    // the pointer into it is reset with them.
    static void TearDownTestSuite()
    {
        setups.clear();
        service = nullptr;
    }

    struct Snapshot
    {
        std::vector<std::string> accounts, clips, notices, files;
        // The defaulted comparison goes through the four lists in turn, so one changed column, row
        // or listed file makes two snapshots differ.
        bool operator==(const Snapshot&) const = default;
    };

    static Snapshot snapshot()
    {
        // Every query has an ORDER BY, because a database may otherwise return unchanged rows in
        // another order and the comparison would fail for nothing.
        return { query(*service, "SELECT uid, email, username, pwhash FROM accounts ORDER BY uid"),
            query(*service, "SELECT * FROM clips ORDER BY id"),
            query(*service, "SELECT * FROM notices ORDER BY recid"),
            listFiles(service->dataDir()) };
    }

    struct Row
    {
        std::string name;
        // Held as a function so that the request is sent by runRows, between the two snapshots,
        // and not while the table is being built.
        std::function<Fetched()> request;
        int status;
        // Left empty, it means that only the status is compared.
        std::string resultMsg; // for answers the protocol has a word for
    };

    // Takes a new "before" for each row, so a request that did change something fails its own row
    // and not those after it. The checks are EXPECT, not ASSERT, so the remaining rows still run.
    static void runRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const Snapshot before = snapshot();
            const Fetched answer = row.request();
            EXPECT_EQ(answer.status, row.status) << answer.body;
            if (!row.resultMsg.empty()) {
                EXPECT_EQ(decodeForm(answer.body)["resultMsg"], row.resultMsg);
            }
            EXPECT_TRUE(snapshot() == before);
        }
    }

    // Repackages the answer as Fetched, so that form, query, upload and page requests fit the same
    // table.
    static Fetched form(
        const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields)
    {
        const Answer answer = postForm(service->serviceUrl(), path, fields);
        return { answer.status, answer.body, "" };
    }

    // Only the status is known here and the body stays empty, so rows using it must leave
    // resultMsg empty.
    static Fetched notice(const std::string& pathAndQuery)
    {
        return { postQuery(service->serviceUrl(), pathAndQuery), "", "" };
    }

    // Posts a body written by hand, for requests that are broken in ways an UploadParts cannot
    // express. The result holds nothing when the connection fails, so it is tested before it is
    // read.
    static Fetched raw(const std::string& body, const std::string& contentType)
    {
        httplib::Client client(service->mediaUrl());
        const auto result = client.Post(
            "/videobank/videogreetings/uservideos/uploader.php", body, contentType.c_str());
        return result ? Fetched { result->status, result->body, "" } : Fetched {};
    }

    static Fetched sendParts(UploadParts parts) { return upload(*service, parts); }

    // A complete upload with a video id not yet taken. A row spoils one field of it, so a refusal
    // can only come from that field.
    static UploadParts good(const std::string& vid = "new12345")
    {
        return { vid, owner, "0", "Ann", tinyClip() };
    }

    struct Setup
    {
        std::unique_ptr<ServiceProcess> service;
        std::string owner, stranger, recid;
    };
    // Keeps one service per engine alive for the whole suite, as tests on different engines may
    // alternate. `service` below merely points into this map and owns nothing.
    static inline std::map<Engine, Setup> setups;
    static inline ServiceProcess* service = nullptr;
    static inline std::string owner;
    static inline std::string stranger;
    static inline std::string recid;
};

// The quote would close a string literal, the OR would make the condition true and the dashes
// would comment out the rest, if the text were ever pasted into a statement.
const std::string sql = "' OR '1'='1' --";

} // namespace

TEST_P(BadInput, ServiceRequests)
{
    // The rows that capture it by reference are run before runRows returns, so it outlives them.
    const std::string flagQuery = "?vid=own12345&uid=";
    runRows({
        { "sign-up: SQL in e-mail",
            [] {
                return form(
                    "/signup2/", { { "username", "X" }, { "email", sql }, { "passwd", "1234" } });
            },
            400, "" },
        { "sign-up: over-long e-mail",
            [] {
                return form("/signup2/",
                    { { "username", "X" }, { "email", std::string(300, 'a') + "@b.com" },
                        { "passwd", "1234" } });
            },
            400, "" },
        { "sign-up: field missing",
            [] {
                return form("/signup2/", { { "email", "z@z.com" }, { "passwd", "1234" } });
            },
            400, "" },
        { "log-in: SQL in e-mail",
            [] {
                // Log-in has a word for failure, so even an impossible address gets 200 with
                // LOGIN_INVALID, where sign-up answers 400.
                return form("/login/", { { "email", sql }, { "passwd", "x" } });
            },
            200, "LOGIN_INVALID" },
        { "log-in: SQL in password",
            [] {
                // The address is real, so only the password stands between this request and a
                // valid log-in.
                return form("/login/", { { "email", "ann@example.com" }, { "passwd", sql } });
            },
            200, "LOGIN_INVALID" },
        { "log-in: over-long password",
            [] {
                return form("/login/",
                    { { "email", "ann@example.com" }, { "passwd", std::string(2000, 'p') } });
            },
            200, "LOGIN_INVALID" },
        { "log-in: body over the form limit",
            [] {
                // The 2000-byte password above fits in a form and is judged as a wrong password;
                // this body is over the limit for the form itself and gets 413.
                return form("/login/",
                    { { "email", "ann@example.com" }, { "passwd", std::string(70000, 'p') } });
            },
            413, "" },
        { "check: SQL in uid",
            [] {
                // Starts with a real uid, so a parser that stops at the first non-digit would
                // accept it.
                return form("/chk2/", { { "uid", owner + " OR 1=1" } });
            },
            200, "ACCT_INVALID" },
        { "check: ../ in uid",
            [] {
                return form("/chk2/", { { "uid", "../" + owner } });
            },
            200, "ACCT_INVALID" },
        { "list: SQL in uid",
            [] {
                return form("/getvids/", { { "uid", owner + "' OR '1'='1" } });
            },
            200, "REQUEST_INVALID" },
        { "list: unknown uid",
            [] {
                return form("/getvids/", { { "uid", "123" } });
            },
            200, "REQUEST_INVALID" },
        { "list: uid given twice",
            [] {
                // Both ids belong to real accounts. The request is refused rather than decided by
                // whichever value comes first or last.
                return form("/getvids/", { { "uid", owner }, { "uid", stranger } });
            },
            200, "REQUEST_INVALID" },
        { "delete: SQL in senderid",
            [] {
                // This row and the next two spoil one of the three fields each and keep the others
                // right, which ties the refusal to that field.
                return form("/deletevids/",
                    { { "senderid", owner + " OR 1=1" }, { "recid", recid },
                        { "videoid", "own12345" } });
            },
            400, "" },
        { "delete: SQL in recid",
            [] {
                return form("/deletevids/",
                    { { "senderid", owner }, { "recid", recid + " OR 1=1" },
                        { "videoid", "own12345" } });
            },
            400, "" },
        { "delete: SQL in videoid",
            [] {
                return form("/deletevids/",
                    { { "senderid", owner }, { "recid", recid }, { "videoid", "own12345" + sql } });
            },
            400, "" },
        { "delete: ../ in videoid",
            [] {
                // Eight characters, as many as "own12345", so a check of the length alone would
                // let it through.
                return form("/deletevids/",
                    { { "senderid", owner }, { "recid", recid }, { "videoid", "../own12" } });
            },
            400, "" },
        { "delete: %2e%2e in videoid",
            [] {
                return form("/deletevids/",
                    { { "senderid", owner }, { "recid", recid }, { "videoid", "%2e%2e%2f" } });
            },
            400, "" },
        { "delete: over-long videoid",
            [] {
                return form("/deletevids/",
                    { { "senderid", owner }, { "recid", recid },
                        { "videoid", std::string(300, 'a') } });
            },
            400, "" },
        { "delete: another user's clip",
            [] {
                // Everything is well formed and the clip exists, but it belongs to someone else.
                // The answer is 404, the same as for a clip that does not exist.
                return form("/deletevids/",
                    { { "senderid", stranger }, { "recid", recid }, { "videoid", "own12345" } });
            },
            404, "" },
        { "delete: record and video id of different clips",
            [] {
                // Owner and record are right, yet the video id must match that record too before
                // anything is deleted.
                return form("/deletevids/",
                    { { "senderid", owner }, { "recid", recid }, { "videoid", "zzz12345" } });
            },
            404, "" },
        { "notice: another user's clip",
            [&] {
                return notice(
                    "/process/processSendConfirm.cfm" + flagQuery + stranger + "&sendNotice=1");
            },
            404, "" },
        { "public: another user's clip",
            [&] {
                return notice(
                    "/process/processMakePublic.cfm" + flagQuery + stranger + "&makePublic=1");
            },
            404, "" },
        { "notice: SQL in vid",
            [] {
                // The query is already percent-encoded: %27%20OR%201%3D1 stands for "' OR 1=1"
                // once decoded.
                return notice("/process/processSendConfirm.cfm?vid=own12345%27%20OR%201%3D1&uid="
                    + owner + "&sendNotice=1");
            },
            400, "" },
        { "notice: ../ in vid",
            [] {
                return notice("/process/processSendConfirm.cfm?vid=..%2F..%2Fx&uid=" + owner
                    + "&sendNotice=1");
            },
            400, "" },
        { "public: SQL in uid",
            [] {
                return notice(
                    "/process/processMakePublic.cfm?vid=own12345&uid=1%20OR%201%3D1&makePublic=1");
            },
            400, "" },
        { "public: flag not 0 or 1",
            [] {
                // The clip and its owner are right, so the flag's value is the only reason for a
                // refusal.
                return notice(
                    "/process/processMakePublic.cfm?vid=own12345&uid=" + owner + "&makePublic=2");
            },
            400, "" },
        { "notice: flag missing",
            [] { return notice("/process/processSendConfirm.cfm?vid=own12345&uid=" + owner); }, 400,
            "" },
    });
}

TEST_P(BadInput, Uploads)
{
    // Wraps a change into a request. The parts are built when the row runs, so each one starts
    // from a fresh good() and no change leaks into the next row.
    const auto with = [](auto change) {
        return [change] {
            UploadParts parts = good();
            change(parts);
            return sendParts(parts);
        };
    };
    const std::string boundary = "----pelumo-test-boundary";
    const std::string multipart = "multipart/form-data; boundary=" + boundary;
    const auto part = [&](const std::string& name, const std::string& value) {
        // A part is a delimiter line, its header, an empty line and the value. The whole body must
        // end with the boundary followed by two more dashes, which the truncated row leaves out.
        return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n"
            + value + "\r\n";
    };
    // All the text parts of a valid upload, without the file. The rows below add, repeat or cut
    // parts around it.
    const std::string fields = part("vid", "new12345") + part("uid", owner)
        + part("sendNotice", "0") + part("sndr", "Ann");
    const std::string filePart = "--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"uploadfile\"; filename=\"a.mp4\"\r\n"
          "Content-Type: video/mp4\r\n\r\n"
        + readFile(tinyClip()) + "\r\n";

    // The statuses tell the reasons apart: 400 for malformed fields or bodies, 403 for a
    // well-formed uid without an account, 409 for a video id already taken, 413 for size and 415
    // for content that is no video.
    runRows({
        { "vid with ../", with([](UploadParts& p) { p.vid = "../../x1"; }), 400, "" },
        { "vid with %2e%2e", with([](UploadParts& p) { p.vid = "%2e%2e%2f"; }), 400, "" },
        { "vid with SQL", with([](UploadParts& p) { p.vid = "ab'--;12"; }), 400, "" },
        { "vid in capitals", with([](UploadParts& p) { p.vid = "ABCDEFGH"; }), 400, "" },
        { "vid over-long", with([](UploadParts& p) { p.vid = std::string(300, 'a'); }), 400, "" },
        { "uid with SQL", with([](UploadParts& p) { p.uid = "1 OR 1=1"; }), 400, "" },
        { "unknown uid", with([](UploadParts& p) { p.uid = "12345"; }), 403, "" },
        { "sendNotice with SQL", with([](UploadParts& p) { p.sendNotice = "1; DROP TABLE clips"; }),
            400, "" },
        { "sender name over-long", with([](UploadParts& p) { p.sender = std::string(65, 's'); }),
            400, "" },
        { "not a video", with([](UploadParts& p) { p.file = notAVideo(); }), 415, "" },
        { "duplicate vid", with([](UploadParts& p) { p.vid = "own12345"; }), 409, "" },
        { "over the size cap", with([](UploadParts& p) { p.file = largeFile(); }), 413, "" },
        { "missing vid part",
            [&] {
                // Spells out the remaining parts, since `fields` already contains the vid.
                return raw(part("uid", owner) + part("sendNotice", "0") + part("sndr", "A")
                        + filePart + "--" + boundary + "--\r\n",
                    multipart);
            },
            400, "" },
        { "missing file part", [&] { return raw(fields + "--" + boundary + "--\r\n", multipart); },
            400, "" },
        { "unknown part",
            [&] {
                return raw(
                    fields + part("extra", "1") + filePart + "--" + boundary + "--\r\n", multipart);
            },
            400, "" },
        { "file part twice",
            [&] {
                return raw(fields + filePart + filePart + "--" + boundary + "--\r\n", multipart);
            },
            400, "" },
        { "truncated body",
            [&] { return raw(fields + filePart.substr(0, filePart.size() / 2), multipart); }, 400,
            "" },
        { "malformed body", [&] { return raw("this is not a multipart body at all", multipart); },
            400, "" },
        { "not multipart",
            [&] { return raw("vid=new12345&uid=" + owner, "application/x-www-form-urlencoded"); },
            400, "" },
    });
}

TEST_P(BadInput, MediaAndPagePaths)
{
    // Captures by copy, because path and headers refer to temporaries that are gone by the time
    // the row runs.
    const auto media = [](const std::string& path, const httplib::Headers& headers = {}) {
        return [=] { return get(service->mediaUrl(), path, headers); };
    };
    const auto site
        = [](const std::string& path) { return [=] { return get(service->serviceUrl(), path); }; };
    const std::string clips = "/videobank/videogreetings/";
    // The range row is the only one that names an existing clip correctly, so it gets 416 while
    // the others get 404. In the data folder row, %2f hides the slashes: decoded, it climbs two
    // levels up from thumbs.
    runRows({
        { "../ before a clip", media(clips + "../" + clips + "own12345.mp4"), 404, "" },
        { "%2e%2e before a clip", media(clips + "%2e%2e/own12345.mp4"), 404, "" },
        { "%2e%2e into the data folder", media(clips + "thumbs/..%2f..%2fpelumo.db"), 404, "" },
        { "thumbnail of record 0", media(clips + "thumbs/0.jpg"), 404, "" },
        { "thumbnail id with SQL", media(clips + "thumbs/" + recid + "%27%20OR%201.jpg"), 404, "" },
        { "unknown clip", media(clips + "zzz12345.777.flv"), 404, "" },
        { "folder listing", media(clips), 404, "" },
        { "range past the end",
            media(clips + "own12345.777.flv", { { "Range", "bytes=99999999-" } }), 416, "" },
        { "viewer page with ../", site("/s/?v=../../etc"), 404, "" },
        { "viewer page with SQL", site("/s/?v=own12345%27%20OR%201%3D1"), 404, "" },
        { "unknown page", site("/nothing-here"), 404, "" },
    });
}

TEST_P(BadInput, TextFieldsKeepSqlMetacharactersAsText)
{
    // A legal user name despite its quote and semicolon, so it has to be accepted and kept byte
    // for byte, neither refused nor altered.
    const std::string name = "Robert'); DROP TABLE clips;--";
    // Leaves one more account in the shared service. That does not disturb the other tests, as
    // they compare snapshots and not fixed counts of accounts.
    const std::string uid = signUp(*service, "bobby@example.com", name, "1234");
    EXPECT_EQ(query(*service, "SELECT username FROM accounts WHERE uid = " + uid),
        std::vector<std::string> { name });
    EXPECT_EQ(postForm(service->serviceUrl(), "/login/",
                  { { "email", "bobby@example.com" }, { "passwd", "1234" } })["username"],
        name);
    // The table still exists and holds just the clip from the setup. A test that adds a clip to
    // the shared service would break this count.
    EXPECT_EQ(query(*service, "SELECT count(*) FROM clips"), std::vector<std::string> { "1" });
}

// Runs every test above on each engine and puts the engine's name in the test name, which gtest
// requires to be unique.
INSTANTIATE_TEST_SUITE_P(Engines, BadInput, testing::ValuesIn(engines),
    [](const auto& row) { return nameOf(row.param); });
