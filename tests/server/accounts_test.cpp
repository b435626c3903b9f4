// Sign-up, log-in and the account check.

#include "store/loginthrottle.h"
#include "support.h"

#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace pelumo;
using namespace pelumo::test;

namespace {

// googletest builds a new fixture for each test and engine, so each starts with its own service
// and no counted failures from the test before.
class Accounts : public testing::TestWithParam<Engine>
{
protected:
    // A non-empty source is the local address the client connects from. The throttling tests use
    // it to appear as different clients on one machine.
    Answer login(
        const std::string& email, const std::string& password, const std::string& source = {})
    {
        return postForm(service.serviceUrl(), "/login/?k=1",
            { { "email", email }, { "passwd", password } }, source);
    }

    // Static because it initialises the service member while the fixture is still being
    // constructed; GetParam() is static too and already valid then.
    static ServiceProcess::Options logged()
    {
        ServiceProcess::Options options;
        options.logFile = logPath();
        return onEngine(GetParam(), options);
    }

    // The process id keeps test processes that run side by side apart. Within one process the
    // tests run in turn and can share the name.
    static std::filesystem::path logPath()
    {
        return std::filesystem::temp_directory_path()
            / ("pelumo-accounts-" + std::to_string(::getpid()) + ".log");
    }

    // Runs before the service member is destroyed, so the log may still be open; on POSIX systems
    // removing it only takes the name away. A file that was never written is no error.
    void TearDown() override { std::filesystem::remove(logPath()); }

    ServiceProcess service { logged() };
};

} // namespace

TEST_P(Accounts, EmailIsUniqueWhateverItsCase)
{
    signUp(service, "ann@example.com");
    const Answer again = postForm(service.serviceUrl(), "/signup2/",
        { { "username", "Other" }, { "email", "ANN@Example.Com" }, { "passwd", "secret2" } });
    // A taken address is an ordinary answer with status 200; only resultMsg tells it from success.
    // The row count below confirms that no second account was stored.
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again["resultMsg"], "ACCT_EXISTS");
    EXPECT_EQ(query(service, "SELECT count(*) FROM accounts"), std::vector<std::string> { "1" });
}

TEST_P(Accounts, WrongPasswordOrUnknownAddressIsLoginInvalid)
{
    signUp(service, "ann@example.com", "Ann", "secret");
    // Wrong case, a trailing space, an unknown address and an empty one must all get the same
    // answer, so that it does not reveal which addresses have accounts.
    for (const auto& [email, password] : std::vector<std::pair<std::string, std::string>> {
             { "ann@example.com", "Secret" },
             { "ann@example.com", "secret " },
             { "bob@example.com", "secret" },
             { "", "secret" },
         }) {
        const Answer answer = login(email, password);
        EXPECT_EQ(answer.status, 200) << email << " / " << password;
        EXPECT_EQ(answer["resultMsg"], "LOGIN_INVALID") << email << " / " << password;
        EXPECT_EQ(answer["uid"], "<absent>");
    }
    // Ann's address has failed only twice so far, which must still be within the free tries;
    // adding more wrong passwords for her above could make this login fail.
    EXPECT_EQ(login("ann@example.com", "secret")["resultMsg"], "LOGIN_VALID");
}

TEST_P(Accounts, RepeatedFailuresHoldBackEvenTheRightPassword)
{
    signUp(service, "ann@example.com", "Ann", "secret");
    signUp(service, "bob@example.com", "Bob", "secret");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(login("ann@example.com", "wrong")["resultMsg"], "LOGIN_INVALID");
    // The right password is refused, and the capital A shows that failures are counted per address
    // regardless of case. Bob logs in from the same client, so they are not counted per client
    // alone.
    EXPECT_EQ(login("Ann@example.com", "secret")["resultMsg"], "LOGIN_INVALID");
    EXPECT_EQ(login("bob@example.com", "secret")["resultMsg"], "LOGIN_VALID");
}

TEST_P(Accounts, AStrangersGuessesDoNotLockTheOwnerOutOnAnotherClient)
{
    signUp(service, "ann@example.com", "Ann", "secret");
    // Goes three past the free tries: the guesses that are held back must look just like wrong
    // passwords to the one guessing.
    for (int i = 0; i < LoginThrottle::freeFailures + 3; ++i)
        EXPECT_EQ(login("ann@example.com", "guess", "127.0.0.2")["resultMsg"], "LOGIN_INVALID");
    EXPECT_EQ(login("ann@example.com", "secret", "127.0.0.2")["resultMsg"], "LOGIN_INVALID");
    // Same address and password as the refused login above, only from another client, so the
    // failures must be tied to the pair of address and client.
    const Answer owner = login("ann@example.com", "secret", "127.0.0.3");
    EXPECT_EQ(owner["resultMsg"], "LOGIN_VALID") << owner.status << " " << owner.body;
}

// A plain TEST, not TEST_P: it runs once, outside the fixture, because its service needs a command
// line of its own.
TEST(Accounts, BehindATrustedProxyTheForwardedClientIsHeldBack)
{
    // The test's own connections from 127.0.0.1 play the proxy; 127.0.0.2 is not one.
    ServiceProcess service(withArgs({ "--trusted-proxy", "127.0.0.1" }));
    signUp(service, "ann@example.com", "Ann", "secret");
    const auto login = [&](const std::string& forwardedFor, const std::string& password,
                           const std::string& source) {
        httplib::Client client(service.serviceUrl());
        // Sets the address that the service sees as its peer, which decides whether the forwarded
        // header is believed.
        client.set_interface(source);
        const auto result = client.Post("/login/", { { "X-Forwarded-For", forwardedFor } },
            httplib::Params { { "email", "ann@example.com" }, { "passwd", password } });
        return result ? decodeForm(result->body)["resultMsg"] : std::string("no answer");
    };
    for (int i = 0; i < LoginThrottle::freeFailures; ++i)
        EXPECT_EQ(login("203.0.113.5", "guess", "127.0.0.1"), "LOGIN_INVALID");
    EXPECT_EQ(login("203.0.113.5", "secret", "127.0.0.1"), "LOGIN_INVALID");
    // Same peer, other forwarded client: were failures counted against the proxy's address, this
    // login would be refused as well.
    EXPECT_EQ(login("203.0.113.6", "secret", "127.0.0.1"), "LOGIN_VALID");
    // From a peer that is no proxy the header counts for nothing, either way.
    for (int i = 0; i < LoginThrottle::freeFailures; ++i)
        EXPECT_EQ(login("203.0.113.7", "guess", "127.0.0.2"), "LOGIN_INVALID");
    EXPECT_EQ(login("203.0.113.8", "secret", "127.0.0.2"), "LOGIN_INVALID");
    // The reverse case: .5 is held back behind the proxy, but merely claiming it from an unlisted
    // peer does not pass that on to 127.0.0.3.
    EXPECT_EQ(login("203.0.113.5", "secret", "127.0.0.3"), "LOGIN_VALID");
}

TEST_P(Accounts, ABurstOfGuessesGetsOnlyTheFreeTries)
{
    signUp(service, "ann@example.com", "Ann", "secret");
    constexpr int burst = 200;
    std::atomic<int> invalid = 0;
    {
        // jthread joins on destruction, so the closing brace of this block waits for all the
        // guesses and the counter is final when it is compared.
        std::vector<std::jthread> guessers;
        for (int i = 0; i < burst; ++i) {
            // The index is captured by value because the loop changes it while the threads run.
            // The counter is shared by reference, which is why it is atomic.
            guessers.emplace_back([&, i] {
                if (login("ann@example.com", "guess" + std::to_string(i))["resultMsg"]
                    == "LOGIN_INVALID")
                    ++invalid;
            });
        }
    }
    EXPECT_EQ(invalid, burst);
    // The log is read only after the service has stopped, so that no line is still to come.
    service.stop();
    // Every guess refused without a check leaves this line; the others reached the hash.
    const std::string log = readFile(logPath());
    int unseen = 0;
    for (auto at = log.find("login refused unseen"); at != std::string::npos;
         at = log.find("login refused unseen", at + 1))
        ++unseen;
    // If five tries were free, 195 of the 200 guesses would have to leave the line. A service that
    // looked at the count first and raised it only after hashing would let more through at once.
    EXPECT_EQ(burst - unseen, LoginThrottle::freeFailures);
}

TEST_P(Accounts, PasswordsAreHashedAndNeverLogged)
{
    const std::string password = "correct horse battery";
    signUp(service, "ann@example.com", "Ann", password);
    login("ann@example.com", password);
    // The wrong password contains the right one, so the single search of the log below covers both
    // attempts.
    login("ann@example.com", password + "x");
    const auto hashes = query(service, "SELECT pwhash FROM accounts");
    ASSERT_EQ(hashes.size(), 1u);
    EXPECT_TRUE(hashes[0].starts_with("$argon2id$")) << hashes[0];
    EXPECT_EQ(hashes[0].find(password), std::string::npos);
    service.stop();
    const std::string log = readFile(logPath());
    // Shows that the log was really written and holds the request; without this, an empty file
    // would pass the next check. The query string sent with the login is not part of the line.
    EXPECT_NE(log.find("POST /login/ 200"), std::string::npos);
    EXPECT_EQ(log.find(password), std::string::npos);
}

// Each line names its level and layer; below the least level asked for, nothing is written.
TEST(Accounts, LogLinesNameTheirLevelAndLayerAndTheLeastLevelHolds)
{
    // Runs a whole service at the given level and returns what it logged. The inner block ends the
    // service before the file is read, and the level in the file name keeps the two calls apart.
    const auto logOf = [](const std::string& level) {
        const auto file = std::filesystem::temp_directory_path()
            / ("pelumo-log-" + level + "-" + std::to_string(::getpid()) + ".log");
        ServiceProcess::Options options = withArgs({ "--log-level", level });
        options.logFile = file;
        {
            ServiceProcess service(options);
            signUp(service, "ann@example.com", "Ann", "secret");
            // The "<=" makes one guess more than is free; that last one is refused unseen and
            // produces the warning both levels are checked for.
            for (int i = 0; i <= LoginThrottle::freeFailures; ++i)
                postForm(service.serviceUrl(), "/login/",
                    { { "email", "ann@example.com" }, { "passwd", "guess" } });
        }
        std::string text = readFile(file);
        std::filesystem::remove(file);
        return text;
    };
    const std::string all = logOf("info");
    EXPECT_NE(all.find("Z info api: account created uid="), std::string::npos) << all;
    EXPECT_NE(all.find("Z info front: 127.0.0.1 POST /login/ 200"), std::string::npos) << all;
    EXPECT_NE(all.find("Z warning api: login refused unseen"), std::string::npos) << all;
    const std::string warnings = logOf("warning");
    // The spaces around the word match the level field and not a longer word that contains it.
    EXPECT_EQ(warnings.find(" info "), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("Z warning api: login refused unseen"), std::string::npos) << warnings;
}

TEST_P(Accounts, UserIdsAreRandomPositive31Bit)
{
    // The set drops duplicates, so its size proves the ids distinct. It is also sorted, so
    // checking the first against 0 and the last against the upper limit covers all four.
    std::set<long long> ids;
    for (int i = 0; i < 4; ++i)
        ids.insert(std::stoll(signUp(service, "user" + std::to_string(i) + "@example.com")));
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_GT(*ids.begin(), 0);
    EXPECT_LE(*ids.rbegin(), 2147483647LL);
    // Sequential ids would differ by one; four random ones almost never are neighbours.
    EXPECT_GT(*ids.rbegin() - *ids.begin(), 3);
}

TEST_P(Accounts, CheckAnswersInvalidForUnknownOrMalformedIds)
{
    const std::string uid = signUp(service, "ann@example.com");
    // The uid with its lowest bit flipped is well formed but belongs to nobody. The last two would
    // become the real id if parsed leniently, so the id must match in its exact written form.
    for (const std::string& bad : std::vector<std::string> { "0", "-5",
             std::to_string(std::stoll(uid) ^ 1), "abc", "", "2147483648", uid + " ", "0" + uid }) {
        const Answer answer = postForm(service.serviceUrl(), "/chk2/", { { "uid", bad } });
        EXPECT_EQ(answer.status, 200) << bad;
        EXPECT_EQ(answer["resultMsg"], "ACCT_INVALID") << bad;
        EXPECT_EQ(answer["rectime"], "<absent>") << bad;
    }
}

TEST_P(Accounts, SignUpFollowsTheAppsOwnChecks)
{
    struct Row
    {
        const char* name;
        std::string email;
        std::string username;
        std::string password;
        bool accepted;
    };
    // The limits count bytes: 65 is one over for a name, and 250 letters plus "@n.com" make 256,
    // over 254. The password minimum counts characters: "äöüß" is four of them in eight bytes.
    // Accepted rows need distinct addresses, since they all go to one service.
    const std::vector<Row> rows = {
        { "plain", "a@b.co", "A", "1234", true },
        { "address test is not anchored", "write to x.y@mail.example.info please", "A", "1234",
            true },
        { "blank user name is a name", "c@d.org", " ", "1234", true },
        { "four characters of UTF-8", "e@f.net", "Émile", "äöüß", true },
        { "no dot in domain", "a@localhost", "A", "1234", false },
        { "one-letter last label", "a@b.c", "A", "1234", false },
        { "accent before @", "jos\xc3\xa9@b.com", "A", "1234", false },
        { "empty user name", "g@h.com", "", "1234", false },
        { "three-character password", "i@j.com", "A", "123", false },
        { "user name over 64 bytes", "k@l.com", std::string(65, 'n'), "1234", false },
        { "address over 254 bytes", std::string(250, 'm') + "@n.com", "A", "1234", false },
        { "control character in name", "o@p.com", "A\nB", "1234", false },
        { "malformed UTF-8 password", "q@r.com", "A", "\xff\xfe\xfd\xfc", false },
    };
    int created = 0;
    for (const Row& row : rows) {
        const Answer answer = postForm(service.serviceUrl(), "/signup2/",
            { { "username", row.username }, { "email", row.email }, { "passwd", row.password } });
        if (row.accepted) {
            ++created;
            EXPECT_EQ(answer["resultMsg"], "ACCT_CREATED") << row.name;
            EXPECT_EQ(answer["viewerpage"], service.serviceUrl() + "/s/") << row.name;
        } else {
            // Input that breaks the rules is refused by status, unlike a taken address, which is
            // answered with 200.
            EXPECT_EQ(answer.status, 400) << row.name;
        }
    }
    // Refused rows must leave nothing behind: the table holds exactly as many accounts as there
    // were accepted rows.
    EXPECT_EQ(query(service, "SELECT count(*) FROM accounts"),
        std::vector<std::string> { std::to_string(created) });
}

// Without this, the TEST_P tests would have no engine to run on. The names end up in the test
// names, where googletest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, Accounts, testing::ValuesIn(engines),
    [](const auto& row) { return nameOf(row.param); });
