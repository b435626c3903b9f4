/*
 * Runs statements in a PostgreSQL session through libpq's asynchronous calls, so that the wait for
 * an answer can end at a deadline. compile() numbers the placeholders and prepares the text under
 * a name, or leaves it to be sent whole. The first step() of a statement sends its values, await()
 * collects the result, and check() turns it into a change count or an exception; later steps walk
 * the rows. Prepared names belong to one session, so reconnect() drops the statements before it
 * opens another. A missed deadline leaves m_session null until then.
 */
#include "store/pgconnection.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>
#include <poll.h>
#include <vector>

namespace pelumo {
namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// "?" becomes "$1", "$2", ... outside quoted text; the number of values.
int numberPlaceholders(std::string_view sql, std::string& out)
{
    // "a = ? AND b = '?'" becomes "a = $1 AND b = '?'" and gives 1. A doubled quote inside a text
    // flips the flag twice, which leaves it right.
    int count = 0;
    bool quoted = false;
    for (const char c : sql) {
        if (c == '\'')
            quoted = !quoted;
        if (c == '?' && !quoted)
            out += "$" + std::to_string(++count);
        else
            out += c;
    }
    return count;
}

class PgStatement : public StatementCore
{
public:
    PgStatement(PgConnection& connection, std::string name, std::string sql, int parameters)
        : m_connection(connection)
        , m_name(std::move(name))
        , m_sql(std::move(sql))
        , m_values(static_cast<std::size_t>(parameters))
        , m_result(nullptr, &PQclear)
    { }

    void bindInteger(int index, std::int64_t value) override
    {
        valueAt(index) = std::to_string(value);
    }

    void bindText(int index, std::string_view value) override
    {
        // Text values travel as C strings; a NUL would cut one short without a word.
        if (value.find('\0') != std::string_view::npos)
            throw DatabaseError("postgresql: a text value holds a NUL byte");
        valueAt(index) = std::string(value);
    }

    bool step() override
    {
        // Nothing is sent before the first step. m_row starts at -1, so two rows give true at 0
        // and 1 and false at 2; a statement without rows gives false at once.
        if (!m_result)
            execute();
        return ++m_row < PQntuples(m_result.get());
    }

    [[nodiscard]] std::int64_t integer(int column) const override
    {
        // A NULL arrives as empty text, which from_chars does not parse, so it reads as 0.
        const std::string_view text = textView(column);
        std::int64_t value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }

    [[nodiscard]] std::string_view textView(int column) const override
    {
        // The view points into m_result: it ends with reset() or with the statement.
        return { PQgetvalue(m_result.get(), m_row, column),
            static_cast<std::size_t>(PQgetlength(m_result.get(), m_row, column)) };
    }

    void reset() override
    {
        // Without a result the next step() executes again. The values become empty texts, not
        // NULL, so each must be bound anew.
        m_result.reset();
        m_row = -1;
        for (auto& value : m_values)
            value.clear();
    }

private:
    std::string& valueAt(int index)
    {
        // Parameters count from 1, as in the SQL; index 1 is m_values[0].
        if (index < 1 || static_cast<std::size_t>(index) > m_values.size())
            throw DatabaseError("postgresql: no parameter " + std::to_string(index));
        return m_values[static_cast<std::size_t>(index - 1)];
    }

    void execute()
    {
        std::vector<const char*> values;
        for (const auto& value : m_values)
            values.push_back(value.c_str());
        const int count = static_cast<int>(values.size());
        PGconn* session = m_connection.session();
        // Null types leave it to the server to infer them, null formats send the values as text,
        // and the last 0 asks for text back, which integer() parses.
        PGresult* result
            = m_connection.await(m_name.empty() ? PQsendQueryParams(session, m_sql.c_str(), count,
                                     nullptr, values.data(), nullptr, nullptr, 0)
                                                : PQsendQueryPrepared(session, m_name.c_str(),
                                                    count, values.data(), nullptr, nullptr, 0));
        m_connection.check(result);
        // Taken over only after check(), which frees the result itself when it throws; the other
        // way round it would be freed twice.
        m_result.reset(result);
        m_row = -1;
    }

    PgConnection& m_connection;
    std::string m_name; // empty: sent with its text each time
    std::string m_sql;
    std::vector<std::string> m_values;
    Result m_result;
    int m_row = -1;
};

} // namespace

PgConnection::PgConnection(std::string address)
    : m_address(std::move(address))
{
    connect();
}

PgConnection::~PgConnection()
{
    dropStatements();
    PQfinish(m_session);
}

void PgConnection::connect()
{
    // Every wait has a deadline: the connect, each statement on the server, and a peer
    // gone quiet on the network. The address comes last, so what it names wins.
    const std::string connectTimeout = std::to_string(connectTimeoutS);
    const std::string options = "-c statement_timeout=" + std::to_string(statementTimeoutMs);
    const char* keys[]
        = { "connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
              "keepalives_count", "tcp_user_timeout", "options", "dbname", nullptr };
    const char* values[] = { connectTimeout.c_str(), "1", "10", "5", "3", "30000", options.c_str(),
        m_address.c_str(), nullptr };
    // The 1 lets dbname hold a whole connection string; without it the address would be taken for
    // a plain database name.
    m_session = PQconnectdbParams(keys, values, 1);
    if (PQstatus(m_session) != CONNECTION_OK) {
        // Copied before PQfinish, which frees the text it comes from.
        const std::string message
            = std::string("postgresql: cannot connect: ") + PQerrorMessage(m_session);
        PQfinish(m_session);
        m_session = nullptr;
        throw DatabaseUnavailable(message);
    }
    // Notices (such as "already exists, skipping") are no news for the log.
    PQsetNoticeProcessor(
        m_session, [](void*, const char*) {}, nullptr);
}

bool PgConnection::usable() const
{
    return m_session && PQstatus(m_session) == CONNECTION_OK;
}

void PgConnection::reconnect()
{
    // The prepared statements died with the old session.
    dropStatements();
    // A new session knows no names, so counting can start at s1 again.
    m_prepared = 0;
    PQfinish(m_session);
    m_session = nullptr;
    connect();
}

PGresult* PgConnection::await(int sent)
{
    // check() takes this null for a failure, since libpq reports a null result as a fatal error,
    // and reads the message from the session.
    if (!sent)
        return nullptr;
    // One deadline covers all results of what was sent. A statement the server cancels after 5000
    // ms still has 1000 ms to report that, so the session survives.
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(statementDeadlineMs);
    PGresult* kept = nullptr;
    for (;;) {
        while (PQisBusy(m_session)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd socket { PQsocket(m_session), POLLIN, 0 };
            // After a signal the loop works out the time left: 2000 ms in, poll waits about 4000
            // more. With none left poll is skipped, and 0 counts as the deadline passed.
            const int ready
                = left.count() > 0 ? ::poll(&socket, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                PQclear(kept);
                // A cancel request would wait on the same silent server: the session goes,
                // and the next borrower starts a new one.
                PQfinish(m_session);
                m_session = nullptr;
                throw DatabaseUnavailable("postgresql: no answer within the deadline");
            }
            if (ready < 0 || !PQconsumeInput(m_session))
                break; // the session failed; PQgetResult says how
        }
        // Read until null comes, or the session would refuse the next command.
        PGresult* result = PQgetResult(m_session);
        if (!result)
            return kept;
        // As PQexec does: the last result, unless an earlier one was an error.
        const bool keptFailed = kept && PQresultStatus(kept) != PGRES_COMMAND_OK
            && PQresultStatus(kept) != PGRES_TUPLES_OK;
        if (keptFailed) {
            PQclear(result);
        } else {
            PQclear(kept);
            kept = result;
        }
    }
}

void PgConnection::check(PGresult* result)
{
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        // "3" after an UPDATE of three rows, but empty after a command such as BEGIN, which counts
        // as 0.
        const char* tuples = PQcmdTuples(result);
        m_changes = *tuples ? std::atoll(tuples) : 0;
        return;
    }
    // Frees the result on each throw below; state points into it, so it must live until the codes
    // are compared.
    const Result owner(result, &PQclear);
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const std::string message = std::string("postgresql: ")
        + (result ? PQresultErrorMessage(result) : PQerrorMessage(m_session));
    // Tested before the codes, as a broken connection may leave no SQLSTATE to go by.
    if (!m_session || PQstatus(m_session) != CONNECTION_OK)
        throw ConnectionLost(message);
    const std::string_view code = state ? state : "";
    // Class 23 is integrity violations, such as 23505 for a duplicate key.
    if (code.starts_with("23"))
        throw ConstraintError(message);
    // Serialization failure and deadlock: the engine rolled the transaction back.
    if (code == "40001" || code == "40P01")
        throw RetryableError(message);
    // The server cancelled a statement that ran past statement_timeout.
    if (code == "57014")
        throw DatabaseUnavailable(message);
    throw DatabaseError(message);
}

void PgConnection::exec(const char* sql)
{
    PGresult* result = await(PQsendQuery(m_session, sql));
    check(result);
    PQclear(result);
}

std::unique_ptr<StatementCore> PgConnection::compile(std::string_view sql, bool persistent)
{
    std::string text;
    const int parameters = numberPlaceholders(sql, text);
    // Nothing is sent yet, so an error in this SQL shows at the first step(); a persistent
    // statement is prepared below and fails here.
    if (!persistent)
        return std::make_unique<PgStatement>(*this, std::string(), std::move(text), parameters);
    std::string name = "s" + std::to_string(++m_prepared);
    PGresult* result
        = await(PQsendPrepare(m_session, name.c_str(), text.c_str(), parameters, nullptr));
    check(result);
    PQclear(result);
    return std::make_unique<PgStatement>(*this, std::move(name), std::move(text), parameters);
}

} // namespace pelumo
