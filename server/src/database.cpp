/*
 * Lets several threads share one SQLite database through a pool of connections and turns SQLite's
 * error codes into exceptions. A caller takes a Lease from acquire(), then prepares, binds and
 * steps statements on that connection. Statements and transactions must end before their lease
 * does, because the next holder gets the same connection with the same statement cache.
 */
#include "database.h"

#include <algorithm>

namespace pelumo {
namespace {

[[noreturn]] void fail(sqlite3* db, int code)
{
    const std::string message = std::string("sqlite: ") + sqlite3_errmsg(db);
    // The low byte of an extended result code is its primary code: SQLITE_CONSTRAINT_UNIQUE is
    // 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT.
    if ((code & 0xff) == SQLITE_CONSTRAINT)
        throw ConstraintError(message);
    throw DatabaseError(message);
}

sqlite3_stmt* compile(sqlite3* db, std::string_view sql, unsigned flags)
{
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v3(
        db, sql.data(), static_cast<int>(sql.size()), flags, &statement, nullptr);
    if (code != SQLITE_OK)
        fail(db, code);
    return statement;
}

} // namespace

Statement::Statement(sqlite3* db, sqlite3_stmt* statement, bool* inUse)
    : m_db(db)
    , m_statement(statement)
    , m_inUse(inUse)
{
    if (m_inUse)
        *m_inUse = true;
}

Statement::~Statement()
{
    if (!m_inUse) {
        sqlite3_finalize(m_statement);
        return;
    }
    // Ends the statement's read or write, even when it stopped before its last row.
    sqlite3_reset(m_statement);
    // A reset keeps the bound values. Without this, a later user that binds fewer values would run
    // with old ones instead of NULL.
    sqlite3_clear_bindings(m_statement);
    *m_inUse = false;
}

bool Statement::step()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // fail() never returns, so this path needs no return value.
    fail(m_db, code);
}

void Statement::run()
{
    while (step()) { }
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::string Statement::text(int column) const
{
    return std::string(textView(column));
}

std::string_view Statement::textView(int column) const
{
    // The text call comes first because it may convert the value, and the byte count must be that
    // of the converted text. NULL gives an empty view, just like an empty string.
    const auto* data = sqlite3_column_text(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    return data
        ? std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size))
        : std::string_view();
}

void Statement::bindOne(int index, std::int64_t value)
{
    const int code = sqlite3_bind_int64(m_statement, index, value);
    if (code != SQLITE_OK)
        fail(m_db, code);
}

void Statement::bindOne(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's string may be gone before
    // step().
    const int code = sqlite3_bind_text64(
        m_statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (code != SQLITE_OK)
        fail(m_db, code);
}

Connection::Connection(const std::filesystem::path& file)
{
    // NOMUTEX turns off SQLite's lock on the connection, so only one thread may use it at a time;
    // the lease sees to that.
    const int code = sqlite3_open_v2(file.c_str(), &m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // A failed open can still leave a handle to close, and the destructor does not run when a
        // constructor throws.
        const std::string message = std::string("sqlite: cannot open: ") + sqlite3_errstr(code);
        sqlite3_close(m_db);
        throw DatabaseError(message);
    }
    // Writers from several connections wait for each other instead of failing at once.
    sqlite3_busy_timeout(m_db, 10000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    // SQLite keeps this setting per connection, so it has to be made on every open.
    exec("PRAGMA foreign_keys=ON");
}

Connection::~Connection()
{
    // sqlite3_close() refuses to close while statements remain, so they are finalized first.
    for (const auto& [sql, cached] : m_statements)
        sqlite3_finalize(cached.statement);
    sqlite3_close(m_db);
}

Statement Connection::prepare(std::string_view sql)
{
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        const Cached compiled { compile(m_db, sql, SQLITE_PREPARE_PERSISTENT), false };
        found = m_statements.emplace(std::string(sql), compiled).first;
    }
    if (found->second.inUse)
        return Statement(m_db, compile(m_db, sql, 0), nullptr);
    // The pointer to inUse stays valid when the map grows, as an unordered_map does not move its
    // elements.
    return Statement(m_db, found->second.statement, &found->second.inUse);
}

void Connection::exec(const char* sql)
{
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        fail(m_db, code);
}

Transaction::Transaction(Connection& connection)
    : m_connection(connection)
{
    // Takes the write lock at once, so the wait for another writer happens here and not halfway
    // through the work.
    m_connection.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_connection.exec("ROLLBACK");
        } catch (const DatabaseError&) {
            // Nothing left to undo: SQLite already rolled back after the failed statement.
        }
    }
}

void Transaction::commit()
{
    m_connection.exec("COMMIT");
    // Reached only when COMMIT succeeded; if it throws, the destructor still rolls back.
    m_done = true;
}

Database::Database(const std::filesystem::path& file, std::size_t connections)
{
    // At least one connection, since acquire() would wait forever on an empty pool.
    for (std::size_t i = 0; i < std::max<std::size_t>(connections, 1); ++i) {
        m_all.push_back(std::make_unique<Connection>(file));
        m_free.push_back(m_all.back().get());
    }
}

Database::Lease Database::acquire()
{
    std::unique_lock lock(m_mutex);
    m_available.wait(lock, [this] { return !m_free.empty(); });
    // The connection returned last is lent first, so under light load the ones with filled
    // statement caches are reused.
    Connection* connection = m_free.back();
    m_free.pop_back();
    return Lease(*this, *connection);
}

void Database::release(Connection& connection)
{
    {
        const std::lock_guard lock(m_mutex);
        m_free.push_back(&connection);
    }
    m_available.notify_one();
}

} // namespace pelumo
