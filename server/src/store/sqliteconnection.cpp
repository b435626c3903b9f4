/*
 * Runs statements on a SQLite file, directly in the calling thread. The constructor opens the file
 * and sets how the connection waits and writes; compile() wraps each prepared statement in a
 * SqliteStatement, which owns and finalizes it. Unexpected result codes go to fail(), which throws
 * with the connection's last message.
 */
#include "store/sqliteconnection.h"

namespace pelumo {
namespace {

[[noreturn]] void fail(sqlite3* db, int code)
{
    const std::string message = std::string("sqlite: ") + sqlite3_errmsg(db);
    // The low byte is the primary code: 2067, a unique violation, gives 19, which is
    // SQLITE_CONSTRAINT.
    if ((code & 0xff) == SQLITE_CONSTRAINT)
        throw ConstraintError(message);
    throw DatabaseError(message);
}

class SqliteStatement : public StatementCore
{
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement)
        : m_db(db)
        , m_statement(statement)
    { }
    ~SqliteStatement() override { sqlite3_finalize(m_statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bindInteger(int index, std::int64_t value) override
    {
        check(sqlite3_bind_int64(m_statement, index, value));
    }

    void bindText(int index, std::string_view value) override
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's view need not last until
        // step().
        check(sqlite3_bind_text64(
            m_statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    }

    bool step() override
    {
        const int code = sqlite3_step(m_statement);
        if (code == SQLITE_ROW)
            return true;
        if (code == SQLITE_DONE)
            return false;
        fail(m_db, code);
    }

    [[nodiscard]] std::int64_t integer(int column) const override
    {
        return sqlite3_column_int64(m_statement, column);
    }

    [[nodiscard]] std::string_view textView(int column) const override
    {
        // Text before size: the first call may convert the value, and the size is that of the
        // converted text. The view holds until the next step() or reset().
        const auto* data = sqlite3_column_text(m_statement, column);
        const int size = sqlite3_column_bytes(m_statement, column);
        return data
            ? std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size))
            : std::string_view();
    }

    void reset() override
    {
        // The code returned repeats the failure step() already threw. Bindings outlive a reset, so
        // they are cleared separately and become NULL.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }

private:
    void check(int code)
    {
        if (code != SQLITE_OK)
            fail(m_db, code);
    }

    sqlite3* m_db;
    sqlite3_stmt* m_statement;
};

} // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file)
{
    // NOMUTEX leaves out SQLite's own locking: two threads must not use this connection at once.
    const int code = sqlite3_open_v2(file.c_str(), &m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const std::string message = std::string("sqlite: cannot open: ") + sqlite3_errstr(code);
        // A failed open can still leave a handle to close.
        sqlite3_close(m_db);
        throw DatabaseError(message);
    }
    // Writers from several connections wait for each other instead of failing at once.
    sqlite3_busy_timeout(m_db, 10000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    // Off by default and set per connection, so each one must ask for it.
    exec("PRAGMA foreign_keys=ON");
}

SqliteConnection::~SqliteConnection()
{
    // sqlite3_close refuses while statements are not finalized, so they go first.
    dropStatements();
    sqlite3_close(m_db);
}

void SqliteConnection::exec(const char* sql)
{
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        fail(m_db, code);
}

std::unique_ptr<StatementCore> SqliteConnection::compile(std::string_view sql, bool persistent)
{
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()),
        persistent ? SQLITE_PREPARE_PERSISTENT : 0, &statement, nullptr);
    if (code != SQLITE_OK)
        fail(m_db, code);
    return std::make_unique<SqliteStatement>(m_db, statement);
}

} // namespace pelumo
