// Schema versions: a database of the version before this build's opens with its rows and is
// brought up to date; one of a newer version is refused, untouched.

#include "store/pgconnection.h"
#include "store/schema.h"
#include "store/sqliteconnection.h"
#include "support.h"

#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace pelumo;
using namespace pelumo::test;

namespace {

// A fresh database of one engine, and a data folder, in a temp folder.
class FreshDatabase
{
protected:
    void make(Engine engine)
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "pelumo-schema-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder");
        m_folder = pattern;
        m_database = engine == Engine::Sqlite ? "sqlite:" + (m_folder / "pelumo.db").string()
                                              : PgCluster::shared().createDatabase();
    }

    ~FreshDatabase()
    {
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }

    [[nodiscard]] std::unique_ptr<Connection> connect() const
    {
        const auto address = parseDatabaseAddress(m_database);
        if (address->engine == Engine::Sqlite)
            return std::make_unique<SqliteConnection>(address->location);
        return std::make_unique<PgConnection>(address->location);
    }

    [[nodiscard]] ServiceProcess::Options options() const
    {
        ServiceProcess::Options options = withArgs({ "--database", m_database });
        options.dataDir = m_folder / "data";
        options.logFile = m_folder / "service.log";
        return options;
    }

    std::filesystem::path m_folder;
    std::string m_database;
};

// The version a database was written at; 0 is a SQLite file from before versions were kept.
// A SQLite file written before both engines shared one list of steps holds the same tables
// under a number one lower (it had no listings step): `numbered`.
struct From
{
    Engine engine;
    int version;
    int numbered = version;
};

void PrintTo(const From& from, std::ostream* out)
{
    *out << nameOf(from.engine) << " version " << from.version << " numbered " << from.numbered;
}

class Upgrade : public testing::TestWithParam<From>, protected FreshDatabase
{
protected:
    void SetUp() override { make(GetParam().engine); }

    // The tables as that version left them, with one account, one ready clip and one clip
    // still waiting for its transcode, its original in place.
    void writePrevious()
    {
        const auto db = connect();
        if (GetParam().version == 0) {
            // No number, and no column for the WebM.
            db->exec("CREATE TABLE accounts (uid INTEGER PRIMARY KEY,"
                     " email TEXT NOT NULL UNIQUE COLLATE NOCASE, username TEXT NOT NULL,"
                     " pwhash TEXT NOT NULL, created INTEGER NOT NULL)");
            db->exec("CREATE TABLE clips (id INTEGER PRIMARY KEY, recid INTEGER NOT NULL UNIQUE,"
                     " vid TEXT NOT NULL UNIQUE, uid INTEGER NOT NULL REFERENCES accounts(uid),"
                     " sender TEXT NOT NULL, created INTEGER NOT NULL, state TEXT NOT NULL,"
                     " plan TEXT NOT NULL, width INTEGER NOT NULL, height INTEGER NOT NULL,"
                     " duration_ms INTEGER NOT NULL, orient TEXT NOT NULL,"
                     " thumbsize TEXT NOT NULL, views INTEGER NOT NULL DEFAULT 0,"
                     " send_notice INTEGER NOT NULL, public INTEGER NOT NULL DEFAULT 0)");
            db->exec("CREATE TABLE notices (recid INTEGER PRIMARY KEY, vid TEXT NOT NULL,"
                     " uid INTEGER NOT NULL, viewed INTEGER NOT NULL)");
        } else {
            migrate(*db, GetParam().version);
            if (GetParam().numbered != GetParam().version)
                db->exec(("PRAGMA user_version = " + std::to_string(GetParam().numbered)).c_str());
        }
        db->exec("INSERT INTO accounts (uid, email, username, pwhash, created)"
                 " VALUES (4242, 'Old@Example.com', 'Old', 'x', 1700000000)");
        db->exec("INSERT INTO clips (recid, vid, uid, sender, created, state, plan, width, height,"
                 " duration_ms, orient, thumbsize, views, send_notice)"
                 " VALUES (777, 'old12345', 4242, 'Old', 1700000000, 'ready', 'copy', 160, 106,"
                 " 2000, 'landscape', '160x106', 3, 0),"
                 " (778, 'wait1234', 4242, 'Old', 1700000001, 'pending', 'copy', 360, 240,"
                 " 1000, 'landscape', '160x106', 0, 0)");
        std::filesystem::create_directories(m_folder / "data" / "originals");
        std::filesystem::copy_file(tinyClip(), m_folder / "data" / "originals" / "wait1234.upload");
    }
};

class Schema : public testing::TestWithParam<Engine>, protected FreshDatabase
{
protected:
    void SetUp() override { make(GetParam()); }
};

} // namespace

TEST_P(Upgrade, OpensWithItsRowsAndIsBroughtUpToDate)
{
    writePrevious();
    ASSERT_EQ(storedSchemaVersion(*connect()), GetParam().numbered);
    ServiceProcess service(options());
    EXPECT_EQ(storedSchemaVersion(*connect()), schemaVersion());
    const std::string site = service.serviceUrl();
    EXPECT_EQ(postForm(site, "/chk2/", { { "uid", "4242" } })["resultMsg"], "ACCT_VALID");
    const Answer list = postForm(site, "/getvids/", { { "uid", "4242" } });
    EXPECT_EQ(list["videoids"], "778;777");
    EXPECT_EQ(list["movieids"], "wait1234;old12345");
    EXPECT_EQ(list["vcount"], "0;3");
    // The work it left is done.
    EXPECT_TRUE(waitUntilServed(service, "wait1234"));
    // What the new version added works on the old rows: a view reaches the cached listing.
    EXPECT_EQ(reportView(site, "old12345", viewerId(1)), 204);
    EXPECT_EQ(postForm(site, "/getvids/", { { "uid", "4242" } })["vcount"], "0;4");
    EXPECT_EQ(signUp(service, "new@example.com").empty(), false);
    EXPECT_EQ(postForm(site, "/signup2/",
                  { { "username", "Again" }, { "email", "OLD@example.COM" },
                      { "passwd", "secret" } })["resultMsg"],
        "ACCT_EXISTS");
}

TEST_P(Schema, NewerVersionIsRefusedUntouched)
{
    {
        const auto db = connect();
        migrate(*db);
        if (GetParam() == Engine::Sqlite)
            db->exec("PRAGMA user_version = 99");
        else
            db->exec("UPDATE schema_version SET version = 99");
    }
    EXPECT_THROW(ServiceProcess { options() }, std::runtime_error);
    EXPECT_NE(readFile(m_folder / "service.log")
                  .find("the database is at schema version 99, newer than this service's "
                      + std::to_string(schemaVersion())),
        std::string::npos)
        << readFile(m_folder / "service.log");
    EXPECT_EQ(storedSchemaVersion(*connect()), 99);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, Schema, testing::ValuesIn(engines), [](const auto& row) { return nameOf(row.param); });

// From the previous version on each engine, and from SQLite files before versions were kept.
INSTANTIATE_TEST_SUITE_P(Versions, Upgrade,
    testing::Values(From { Engine::Sqlite, 0 }, From { Engine::Sqlite, schemaVersion() - 1 },
        From { Engine::Sqlite, 3, 2 }, From { Engine::Sqlite, 4, 3 },
        From { Engine::Postgres, schemaVersion() - 1 }),
    [](const auto& row) {
        const From& from = row.param;
        return nameOf(from.engine) + "From" + std::to_string(from.version)
            + (from.numbered != from.version ? "NumberedAs" + std::to_string(from.numbered) : "");
    });
