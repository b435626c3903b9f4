#pragma once

#include "store/database.h"

#include <filesystem>
#include <sqlite3.h>

namespace pelumo {

// A connection to the embedded database file, in WAL mode so readers run beside the writer.
class SqliteConnection : public Connection
{
public:
    explicit SqliteConnection(const std::filesystem::path& file);
    ~SqliteConnection() override;

    [[nodiscard]] Engine engine() const override { return Engine::Sqlite; }
    void exec(const char* sql) override;
    [[nodiscard]] std::int64_t changes() const override { return sqlite3_changes64(m_db); }
    void begin() override { exec("BEGIN IMMEDIATE"); }

protected:
    [[nodiscard]] std::unique_ptr<StatementCore> compile(
        std::string_view sql, bool persistent) override;

private:
    sqlite3* m_db = nullptr;
};

} // namespace pelumo
