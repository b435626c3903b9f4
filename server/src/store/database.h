#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelumo {

class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A UNIQUE or other constraint refused the change.
class ConstraintError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// Nothing was committed and running the same work again may succeed: a serialization
// failure or deadlock the engine resolved by rolling back, or a lost connection.
class RetryableError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

class ConnectionLost : public RetryableError
{
public:
    using RetryableError::RetryableError;
};

// The database did not answer within its deadline (a stalled server, a pool with no free
// connection for too long); a passing state, answered "try again in a moment". Not
// retried here: each try would wait as long again.
class DatabaseUnavailable : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// The embedded file, or a server that several instances share.
enum class Engine { Sqlite, Postgres };

// What --database names: "sqlite:PATH" or a "postgresql://" address.
struct DatabaseAddress
{
    Engine engine = Engine::Sqlite;
    std::string location;
};

// One engine's compiled statement.
class StatementCore
{
public:
    virtual ~StatementCore() = default;
    virtual void bindInteger(int index, std::int64_t value) = 0;
    virtual void bindText(int index, std::string_view value) = 0;
    virtual bool step() = 0;
    [[nodiscard]] virtual std::int64_t integer(int column) const = 0;
    [[nodiscard]] virtual std::string_view textView(int column) const = 0;
    // Unbound and not started, ready for its next use; ends any read under way.
    virtual void reset() = 0;
};

// One prepared statement; values are only ever bound, never spliced into SQL text. Most are
// lent from their connection's cache and handed back reset, so no read stays open past
// the statement's scope.
class Statement
{
public:
    // Lent: *inUse is set while this lives.
    Statement(StatementCore& core, bool* inUse);
    explicit Statement(std::unique_ptr<StatementCore> owned);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    template <typename... Values> Statement& bind(const Values&... values)
    {
        int index = 1;
        (bindOne(index++, values), ...);
        return *this;
    }

    // True while a row is available.
    bool step() { return m_core->step(); }
    void run();

    [[nodiscard]] std::int64_t integer(int column) const { return m_core->integer(column); }
    [[nodiscard]] std::string text(int column) const { return std::string(textView(column)); }
    // The row's own bytes, valid until the next step or the end of the statement.
    [[nodiscard]] std::string_view textView(int column) const { return m_core->textView(column); }

private:
    void bindOne(int index, std::int64_t value) { m_core->bindInteger(index, value); }
    void bindOne(int index, int value) { bindOne(index, static_cast<std::int64_t>(value)); }
    void bindOne(int index, std::string_view value) { m_core->bindText(index, value); }
    void bindOne(int index, const std::string& value) { bindOne(index, std::string_view(value)); }
    void bindOne(int index, const char* value) { bindOne(index, std::string_view(value)); }

    std::unique_ptr<StatementCore> m_owned;
    StatementCore* m_core;
    bool* m_inUse;
};

// One session with the engine. SQL uses "?" for every value; each engine reads it its way.
class Connection
{
public:
    virtual ~Connection() = default;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    [[nodiscard]] virtual Engine engine() const = 0;
    virtual void exec(const char* sql) = 0;
    // Compiled once per connection and text; a second use of the same text while the first
    // is still alive gets a statement of its own.
    [[nodiscard]] Statement prepare(std::string_view sql);
    // Rows changed by the last statement.
    [[nodiscard]] virtual std::int64_t changes() const = 0;
    // A transaction that writes: on SQLite it takes the write lock at once.
    virtual void begin() = 0;
    // False once the session is gone; reconnect() starts a new one.
    [[nodiscard]] virtual bool usable() const { return true; }
    virtual void reconnect() { }

protected:
    [[nodiscard]] virtual std::unique_ptr<StatementCore> compile(
        std::string_view sql, bool persistent)
        = 0;
    // Before the session closes or is replaced: the compiled statements belong to it.
    void dropStatements() { m_statements.clear(); }

private:
    struct Cached
    {
        std::unique_ptr<StatementCore> statement;
        bool inUse = false;
    };
    struct TextHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const
        {
            return std::hash<std::string_view>()(text);
        }
    };

    std::unordered_map<std::string, Cached, TextHash, std::equal_to<>> m_statements;
};

// Begun on construction; rolled back unless commit() was reached.
class Transaction
{
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // A connection lost during the commit leaves its outcome unknown: that is no longer
    // retryable, and is thrown as a plain DatabaseError.
    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

// A fixed pool of connections to one database, so readers run side by side.
class Database
{
public:
    class Borrowed
    {
    public:
        Borrowed(Database& owner, Connection& connection)
            : m_owner(owner)
            , m_connection(connection)
        { }
        ~Borrowed() { m_owner.release(m_connection); }
        Borrowed(const Borrowed&) = delete;
        Borrowed& operator=(const Borrowed&) = delete;
        Connection* operator->() { return &m_connection; }
        Connection& operator*() { return m_connection; }

    private:
        Database& m_owner;
        Connection& m_connection;
    };

    static constexpr int attempts = 3;
    // The longest a caller waits for a free connection.
    static constexpr std::chrono::seconds acquireDeadline { 3 };

    Database(const DatabaseAddress& address, std::size_t connections);
    [[nodiscard]] Engine engine() const { return m_engine; }
    // A connection whose session is alive, started anew if it was lost; DatabaseUnavailable
    // when none is free within acquireDeadline.
    [[nodiscard]] Borrowed acquire();

    // Runs work(connection) again, on a fresh connection, when it throws RetryableError; work
    // that commits must do so through Transaction, and must change nothing outside it.
    template <typename Work> auto retrying(Work&& work)
    {
        for (int attempt = 1;; ++attempt) {
            try {
                auto borrowed = acquire();
                return work(*borrowed);
            } catch (const RetryableError&) {
                if (attempt == attempts)
                    throw;
            }
        }
    }

private:
    void release(Connection& connection);

    Engine m_engine;
    std::vector<std::unique_ptr<Connection>> m_all;
    std::vector<Connection*> m_free;
    std::mutex m_mutex;
    std::condition_variable m_available;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."); nothing for anything else.
[[nodiscard]] std::optional<DatabaseAddress> parseDatabaseAddress(const std::string& text);

} // namespace pelumo
