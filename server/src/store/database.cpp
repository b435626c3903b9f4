/*
 * Lends connections from a fixed pool and runs SQL on them through reusable statements and
 * transactions. Everything is given back by scope: a Statement resets its cached core, a
 * Transaction rolls back unless committed, and a Borrowed returns its connection. Statements and
 * transactions must therefore end before the Borrowed they came from. Threads share the free list,
 * under m_mutex, while a borrowed connection belongs to one caller.
 */
#include "store/database.h"

#include "store/pgconnection.h"
#include "store/sqliteconnection.h"

#include <algorithm>

namespace pelumo {

Statement::Statement(StatementCore& core, bool* inUse)
    : m_core(&core)
    , m_inUse(inUse)
{
    *m_inUse = true;
}

// m_owned is declared before m_core, so it already holds the statement when get() runs.
Statement::Statement(std::unique_ptr<StatementCore> owned)
    : m_owned(std::move(owned))
    , m_core(m_owned.get())
    , m_inUse(nullptr)
{ }

Statement::~Statement()
{
    if (!m_inUse)
        return;
    // Ends the statement's read or write, even when it stopped before its last row.
    m_core->reset();
    *m_inUse = false;
}

void Statement::run()
{
    while (step()) { }
}

Statement Connection::prepare(std::string_view sql)
{
    auto found = m_statements.find(sql);
    // compile() runs before emplace(), so a failure caches nothing. Rehashing moves no map
    // element, so the address of inUse lent below stays valid.
    if (found == m_statements.end())
        found = m_statements.emplace(std::string(sql), Cached { compile(sql, true), false }).first;
    if (found->second.inUse)
        return Statement(compile(sql, false));
    return Statement(*found->second.statement, &found->second.inUse);
}

Transaction::Transaction(Connection& connection)
    : m_connection(connection)
{
    m_connection.begin();
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_connection.exec("ROLLBACK");
        } catch (const DatabaseError&) {
            // Nothing left to undo: the engine already rolled back, or the session is gone.
        }
    }
}

void Transaction::commit()
{
    try {
        m_connection.exec("COMMIT");
    } catch (const ConnectionLost& lost) {
        // Marked done so the destructor sends no ROLLBACK to a lost session; after any other
        // failure it stays false and the destructor rolls back.
        m_done = true;
        throw DatabaseError(std::string("outcome unknown: ") + lost.what());
    }
    m_done = true;
}

Database::Database(const DatabaseAddress& address, std::size_t connections)
    : m_engine(address.engine)
{
    for (std::size_t i = 0; i < std::max<std::size_t>(connections, 1); ++i) {
        if (address.engine == Engine::Sqlite)
            m_all.push_back(std::make_unique<SqliteConnection>(address.location));
        else
            m_all.push_back(std::make_unique<PgConnection>(address.location));
        m_free.push_back(m_all.back().get());
    }
}

Database::Borrowed Database::acquire()
{
    Connection* connection = nullptr;
    {
        std::unique_lock lock(m_mutex);
        if (!m_available.wait_for(lock, acquireDeadline, [this] { return !m_free.empty(); }))
            throw DatabaseUnavailable("no free database connection within the deadline");
        connection = m_free.back();
        m_free.pop_back();
    }
    // Reconnecting happens outside the lock, so a slow server does not keep others from borrowing
    // or returning. On failure no Borrowed exists yet, so the connection is released by hand.
    if (!connection->usable()) {
        try {
            connection->reconnect();
        } catch (...) {
            release(*connection);
            throw;
        }
    }
    return Borrowed(*this, *connection);
}

void Database::release(Connection& connection)
{
    {
        const std::lock_guard lock(m_mutex);
        m_free.push_back(&connection);
    }
    m_available.notify_one();
}

std::optional<DatabaseAddress> parseDatabaseAddress(const std::string& text)
{
    // The prefix is 7 characters long: "sqlite:a.db" gives "a.db", and the bare prefix is refused.
    if (text.starts_with("sqlite:") && text.size() > 7)
        return DatabaseAddress { Engine::Sqlite, text.substr(7) };
    if (text.starts_with("postgresql://") || text.starts_with("postgres://"))
        return DatabaseAddress { Engine::Postgres, text };
    return std::nullopt;
}

} // namespace pelumo
