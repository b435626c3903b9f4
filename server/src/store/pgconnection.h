#pragma once

#include "store/database.h"

#include <libpq-fe.h>
#include <string>

namespace pelumo {

// A session with a PostgreSQL server, which several instances of the service share. Values
// travel as parameters of prepared statements, never inside the SQL text.
class PgConnection : public Connection
{
public:
    // What the server cancels itself; the service waits a little longer before it gives up
    // a server that no longer answers at all.
    static constexpr int statementTimeoutMs = 5000;
    static constexpr int statementDeadlineMs = 6000;
    static constexpr int connectTimeoutS = 3;

    explicit PgConnection(std::string address);
    ~PgConnection() override;

    [[nodiscard]] Engine engine() const override { return Engine::Postgres; }
    void exec(const char* sql) override;
    [[nodiscard]] std::int64_t changes() const override { return m_changes; }
    void begin() override { exec("BEGIN"); }
    [[nodiscard]] bool usable() const override;
    void reconnect() override;

    // Throws the fitting error, having freed result, unless it succeeded; then the caller
    // still owns it.
    void check(PGresult* result);
    [[nodiscard]] PGconn* session() const { return m_session; }
    // The result of what was just sent, waited for at most statementDeadline; a server
    // that does not answer by then is given up with its session, and DatabaseUnavailable
    // thrown. Null when nothing could be sent.
    [[nodiscard]] PGresult* await(int sent);

protected:
    [[nodiscard]] std::unique_ptr<StatementCore> compile(
        std::string_view sql, bool persistent) override;

private:
    void connect();

    std::string m_address;
    PGconn* m_session = nullptr;
    std::int64_t m_changes = 0;
    int m_prepared = 0;
};

} // namespace pelumo
