#pragma once

// A private PostgreSQL cluster for one test process: initdb into a temp folder, the server on a
// socket in that folder (no TCP port), one fresh database per caller. The server runs as an
// unprivileged user when the tests run as root, since PostgreSQL refuses root, and it is
// stopped by its process id when the cluster ends; should the test process die first, the
// kernel sends it SIGQUIT.

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace pelumo::test {

class PgCluster
{
public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // The cluster of this test process, started at the first call.
    static PgCluster& shared();

    // A new, empty database; its "postgresql://" address.
    [[nodiscard]] std::string createDatabase();
    [[nodiscard]] std::string url(const std::string& database) const;
    [[nodiscard]] pid_t pid() const { return m_pid; }
    [[nodiscard]] const std::filesystem::path& folder() const { return m_folder; }

private:
    void stop();

    std::filesystem::path m_folder;
    pid_t m_pid = -1;
    int m_databases = 0;
};

} // namespace pelumo::test
