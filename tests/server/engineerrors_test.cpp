// Errors of a shared engine: what can run again does, on a new connection; what cannot is
// answered as a failure, never as success.

#include "pgcluster.h"
#include "support.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

using namespace pelumo;
using namespace pelumo::test;

namespace {

// Starts a service process on a database made for the test, then disturbs that database through
// queryPostgres while talking to the service over HTTP. One test ends the service's sessions
// before each round of requests and expects the usual answers. The other renames tables away and
// expects status 500 without a resultMsg.
class EngineErrors : public testing::Test
{
protected:
    // Ends every session of the service with the server, as a restart of it or a network
    // fault would.
    void dropConnections()
    {
        // Sparing pg_backend_pid() keeps the query from ending its own session, and the datname
        // condition leaves other databases of the cluster alone.
        queryPostgres(m_database,
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
            " WHERE datname = current_database() AND pid <> pg_backend_pid()");
    }

    // Must stay declared before the service: members are initialised in this order, and the
    // service's arguments read the name.
    std::string m_database = PgCluster::shared().createDatabase();
    ServiceProcess service { withArgs({ "--database", m_database }) };
};

// The state letter of a process from /proc, or 0 once it is gone.
char stateOf(pid_t pid, pid_t* parent = nullptr)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
        return 0;
    // After the name in parentheses: the state, then the parent's id.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t parentId = 0;
    rest >> state >> parentId;
    if (parent)
        *parent = parentId;
    return state;
}

// Stops a server's processes, the postmaster and every backend it started (a stopped
// postmaster alone would leave the backends answering), until it ends, whatever the test's
// outcome: a stopped server would not stop when its cluster ends. The postmaster stops
// first, so no backend it forks meanwhile is missed.
class Stopped
{
public:
    explicit Stopped(pid_t postmaster)
    {
        stop(postmaster);
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const pid_t pid = std::stoi(name);
            pid_t parent = 0;
            if (stateOf(pid, &parent) != 0 && parent == postmaster)
                stop(pid);
        }
    }
    ~Stopped()
    {
        for (const pid_t pid : m_processes)
            ::kill(pid, SIGCONT);
    }
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;

private:
    // Returns once the process is stopped (or gone): kill() only posts the signal.
    void stop(pid_t pid)
    {
        ::kill(pid, SIGSTOP);
        m_processes.push_back(pid);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (char state = stateOf(pid); state != 0 && state != 'T' && state != 't';
             state = stateOf(pid)) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("process " + std::to_string(pid) + " did not stop");
            std::this_thread::yield();
        }
    }

    std::vector<pid_t> m_processes;
};

} // namespace

// A server that stops answering, its sockets still open, holds no request past the
// deadlines; the same service process carries on once it answers again.
TEST(StalledEngine, RequestsAreAnsweredBusyUntilTheServerAnswersAgain)
{
    PgCluster cluster;
    ServiceProcess service { withArgs({ "--database", cluster.createDatabase() }) };
    const std::string uid = signUp(service, "ann@example.com", "Ann", "secret");
    auto stopped = std::make_optional<Stopped>(cluster.pid());
    httplib::Client client(service.serviceUrl());
    client.set_read_timeout(std::chrono::seconds(60));
    // The first waits out a statement, the second a new connection. The worst a request
    // meets is a wait for a free connection (3 s), a new session (3 s) and a statement
    // (6 s); without deadlines it waits as long as the server is stopped.
    for (const char* path : { "/chk2/", "/getvids/" }) {
        const auto started = std::chrono::steady_clock::now();
        const auto answer = client.Post(path, httplib::Params { { "uid", uid } });
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 503) << path;
        EXPECT_EQ(answer->get_header_value("Retry-After"), "2") << path;
        EXPECT_LT(took, std::chrono::seconds(20)) << path;
    }
    // An upload meets the database before its body is taken.
    const auto started = std::chrono::steady_clock::now();
    const Fetched sent = upload(service, { "abc12345", uid, "0", "Ann", tinyClip() });
    EXPECT_EQ(sent.status, 503) << sent.body;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    stopped.reset();
    EXPECT_EQ(
        postForm(service.serviceUrl(), "/chk2/", { { "uid", uid } })["resultMsg"], "ACCT_VALID");
    EXPECT_EQ(postForm(service.serviceUrl(), "/login/",
                  { { "email", "ann@example.com" }, { "passwd", "secret" } })["resultMsg"],
        "LOGIN_VALID");
}

TEST_F(EngineErrors, LostConnectionsAreReplacedAndTheRequestsAnswered)
{
    const std::string uid = signUp(service, "ann@example.com", "Ann", "secret");
    uploadReady(service, uid, "abc12345");
    const std::string site = service.serviceUrl();
    // Later rounds end the connections that replaced the earlier ones, so recovery has to work
    // repeatedly.
    for (int round = 0; round < 3; ++round) {
        dropConnections();
        EXPECT_EQ(postForm(site, "/chk2/", { { "uid", uid } })["resultMsg"], "ACCT_VALID");
        EXPECT_EQ(postForm(site, "/login/",
                      { { "email", "ann@example.com" }, { "passwd", "secret" } })["resultMsg"],
            "LOGIN_VALID");
        EXPECT_EQ(postForm(site, "/getvids/", { { "uid", uid } })["movieids"], "abc12345");
        EXPECT_EQ(get(service.mediaUrl(), "/videobank/videogreetings/abc12345.mp4").status, 200);
    }
    // A request that writes must also survive the loss.
    dropConnections();
    EXPECT_NE(signUp(service, "bob@example.com"), "");
}

TEST_F(EngineErrors, AFailingStatementIsAnsweredAsAFailure)
{
    const std::string uid = signUp(service, "ann@example.com");
    // The sessions stay up here, so a new connection would not cure the error.
    queryPostgres(m_database, "ALTER TABLE clips RENAME TO clips_away");
    const Fetched sent = upload(service, { "abc12345", uid, "0", "Ann", tinyClip() });
    EXPECT_EQ(sent.status, 500) << sent.body;
    EXPECT_FALSE(std::filesystem::exists(service.dataDir() / "originals" / "abc12345.upload"));
    const Answer list = postForm(service.serviceUrl(), "/getvids/", { { "uid", uid } });
    EXPECT_EQ(list.status, 500);
    EXPECT_EQ(list.body.find("resultMsg"), std::string::npos) << list.body;
    // Renamed only now, so that the failures above come from the clips table alone.
    queryPostgres(m_database, "ALTER TABLE accounts RENAME TO accounts_away");
    const Answer signup = postForm(service.serviceUrl(), "/signup2/",
        { { "username", "Bob" }, { "email", "bob@example.com" }, { "passwd", "secret" } });
    EXPECT_EQ(signup.status, 500);
    EXPECT_EQ(signup.body.find("resultMsg"), std::string::npos) << signup.body;
}
