// Errors of a shared engine: what can run again does, on a new connection; what cannot is
// answered as a failure, never as success.

#include "support.h"

#include <gtest/gtest.h>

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

} // namespace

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
