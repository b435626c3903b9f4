// The connection's statement cache: a statement is compiled once per connection, but two uses
// of one text never share a cursor, and one handed back ends its read.

#include "store/sqliteconnection.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pelumo;

namespace {

class StatementCache : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path()
            / ("pelumo-db-" + std::to_string(::getpid()) + "-"
                + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        m_first = std::make_unique<SqliteConnection>(m_folder / "test.db");
        m_first->exec("CREATE TABLE t (x INTEGER)");
        m_first->exec("INSERT INTO t VALUES (1), (2), (3)");
    }

    void TearDown() override
    {
        m_first.reset();
        std::filesystem::remove_all(m_folder);
    }

    std::filesystem::path m_folder;
    std::unique_ptr<Connection> m_first;
};

} // namespace

TEST_F(StatementCache, OneTextTwiceAtOnceKeepsTwoCursors)
{
    const char* sql = "SELECT x FROM t WHERE x >= ? ORDER BY x";
    auto outer = m_first->prepare(sql);
    ASSERT_TRUE(outer.bind(1).step());
    EXPECT_EQ(outer.integer(0), 1);
    {
        auto inner = m_first->prepare(sql);
        ASSERT_TRUE(inner.bind(2).step());
        EXPECT_EQ(inner.integer(0), 2);
    }
    ASSERT_TRUE(outer.step());
    EXPECT_EQ(outer.integer(0), 2);
    // The cached one is free again once the first use ends.
    auto again = m_first->prepare(sql);
    ASSERT_TRUE(again.bind(3).step());
    EXPECT_EQ(again.integer(0), 3);
}

TEST_F(StatementCache, AStatementLeftBeforeItsLastRowHoldsNoOldView)
{
    {
        auto rows = m_first->prepare("SELECT x FROM t");
        ASSERT_TRUE(rows.step());
    }
    SqliteConnection second(m_folder / "test.db");
    second.exec("INSERT INTO t VALUES (4)");
    auto count = m_first->prepare("SELECT count(*) FROM t");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 4);
    auto rows = m_first->prepare("SELECT x FROM t");
    int seen = 0;
    while (rows.step())
        ++seen;
    EXPECT_EQ(seen, 4);
}
