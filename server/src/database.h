#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sqlite3.h>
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

// One prepared statement; values are only ever bound, never spliced into SQL text. Most are
// lent from their connection's cache and handed back reset, so no read stays open past
// the statement's scope.
class Statement
{
public:
    // Lent: *inUse is set while this lives. Owned (inUse null): finalized at the end.
    Statement(sqlite3* db, sqlite3_stmt* statement, bool* inUse);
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
    bool step();
    void run();

    [[nodiscard]] std::int64_t integer(int column) const;
    [[nodiscard]] std::string text(int column) const;
    // The row's own bytes, valid until the next step or the end of the statement.
    [[nodiscard]] std::string_view textView(int column) const;

private:
    void bindOne(int index, std::int64_t value);
    void bindOne(int index, int value) { bindOne(index, static_cast<std::int64_t>(value)); }
    void bindOne(int index, std::string_view value);
    void bindOne(int index, const std::string& value) { bindOne(index, std::string_view(value)); }
    void bindOne(int index, const char* value) { bindOne(index, std::string_view(value)); }

    sqlite3* m_db;
    sqlite3_stmt* m_statement;
    bool* m_inUse;
};

class Connection
{
public:
    explicit Connection(const std::filesystem::path& file);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const char* sql);
    // Compiled once per connection and text; a second use of the same text while the first
    // is still alive gets a statement of its own.
    [[nodiscard]] Statement prepare(std::string_view sql);
    [[nodiscard]] int changes() const { return sqlite3_changes(m_db); }

private:
    struct Cached
    {
        sqlite3_stmt* statement = nullptr;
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

    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, Cached, TextHash, std::equal_to<>> m_statements;
};

// BEGIN IMMEDIATE on construction; rolled back unless commit() was reached.
class Transaction
{
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

// A fixed pool of connections to one WAL database, so readers run side by side.
class Database
{
public:
    class Lease
    {
    public:
        Lease(Database& owner, Connection& connection)
            : m_owner(owner)
            , m_connection(connection)
        { }
        ~Lease() { m_owner.release(m_connection); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection* operator->() { return &m_connection; }
        Connection& operator*() { return m_connection; }

    private:
        Database& m_owner;
        Connection& m_connection;
    };

    Database(const std::filesystem::path& file, std::size_t connections);
    [[nodiscard]] Lease acquire();

private:
    void release(Connection& connection);

    std::vector<std::unique_ptr<Connection>> m_all;
    std::vector<Connection*> m_free;
    std::mutex m_mutex;
    std::condition_variable m_available;
};

} // namespace pelumo
