/*
 * Runs a throw-away PostgreSQL server as a child of the test process. The constructor makes a
 * folder, runs initdb to its end, starts the server and polls until it accepts connections; both
 * programs start through the same fork helper, under the same user and with their output in one
 * log. Databases are then created over the socket in that folder. One stop routine serves the
 * destructor and a failing constructor, and it ends the server before it deletes the folder the
 * server works in.
 */
#include "pgcluster.h"

#include "support/process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <memory>
#include <pwd.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace pelumo::test {
namespace {

// Debian keeps the server programs out of PATH, one folder per major version.
fs::path serverProgram(const std::string& name)
{
    std::vector<fs::path> found;
    // With an error code, a missing folder gives an empty loop instead of an exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        if (fs::exists(entry.path() / "bin" / name))
            found.push_back(entry.path() / "bin" / name);
    }
    if (found.empty())
        return name;
    return *std::max_element(found.begin(), found.end());
}

struct RunAs
{
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    bool change = false;
};

// Only root needs another user; anyone else keeps their own ids, with change left false.
RunAs unprivileged()
{
    RunAs who;
    if (who.uid != 0)
        return who;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        throw std::runtime_error("PgCluster: no user 'nobody' to run the server as");
    return { nobody->pw_uid, nobody->pw_gid, true };
}

// Starts a program as that user; only async-signal-safe calls after the fork.
pid_t spawn(const std::vector<std::string>& args, const RunAs& who, int output, bool dieWithUs)
{
    // Built before the fork because it allocates: in the child, another thread's lock on the heap
    // could be held for good.
    const std::vector<char*> argv = execArgv(args);
    // Taken before the fork so the child can compare. Had the parent died before the death signal
    // was set, no signal would ever come, but getppid would already differ.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("PgCluster: fork failed");
    if (pid == 0) {
        // The user id goes last, since after giving up root the process may no longer change its
        // groups.
        if (who.change
            && (::setgroups(0, nullptr) != 0 || ::setgid(who.gid) != 0 || ::setuid(who.uid) != 0))
            ::_exit(126);
        // Set after the change of user, which would clear it.
        if (dieWithUs && (::prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || ::getppid() != parent))
            ::_exit(126);
        // A group of its own, under this process: were the server in the group of a test
        // that its parent has left (as a test runner's may), the kernel would wake it from a
        // stop, as it wakes an orphaned group, whenever another member of that group ends.
        ::setpgid(0, 0);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Retries when a signal interrupts the wait. Gives the exit code, or -1 for a program that a
// signal ended.
int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Quotes a value for a libpq connection string, so a path with spaces stays whole. Nothing is
// escaped, so the value must hold no quote or backslash.
std::string quoted(const std::string& value)
{
    return "'" + value + "'";
}

} // namespace

PgCluster::PgCluster()
{
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string, which
    // afterwards holds the real path.
    std::string pattern = (fs::temp_directory_path() / "pelumo-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("PgCluster: cannot make a folder");
    m_folder = pattern;
    const RunAs who = unprivileged();
    const fs::path log = m_folder / "server.log";
    // The children get the log through dup2, whose copies do not carry the close-on-exec flag.
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // The folder must belong to the server's user, who creates the data folder and the socket in
    // it.
    if (output < 0 || ::chown(m_folder.c_str(), who.uid, who.gid) != 0) {
        if (output >= 0)
            ::close(output);
        // Removed by hand, because a constructor that throws gets no destructor call.
        fs::remove_all(m_folder);
        throw std::runtime_error("PgCluster: cannot prepare " + m_folder.string());
    }
    try {
        const fs::path data = m_folder / "data";
        const int made
            = waitFor(spawn({ serverProgram("initdb").string(), "-D", data.string(), "-A", "trust",
                                "-U", "pelumo", "-E", "UTF8", "--locale=C", "--no-sync" },
                who, output, false));
        if (made != 0)
            throw std::runtime_error("PgCluster: initdb failed, see " + log.string());
        // Durability buys nothing in a throw-away cluster.
        m_pid = spawn(
            { serverProgram("postgres").string(), "-D", data.string(), "-k", m_folder.string(),
                "-c", "listen_addresses=", "-c", "fsync=off", "-c", "synchronous_commit=off", "-c",
                "full_page_writes=off", "-c", "max_connections=300" },
            who, output, true);
        ::close(output);
        const std::string ping
            = "host=" + quoted(m_folder.string()) + " dbname=postgres user=pelumo";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (PQping(ping.c_str()) != PQPING_OK) {
            int status = 0;
            // Notices a server that died during start-up without waiting for the deadline. This
            // call has already reaped it, so the id is cleared; stop would otherwise signal a
            // process id that may have been reused.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                throw std::runtime_error("PgCluster: the server ended, see " + log.string());
            }
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("PgCluster: the server did not start in time");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } catch (...) {
        // Does the destructor's work, which is not run for a half-built object.
        stop();
        throw;
    }
}

PgCluster::~PgCluster()
{
    stop();
}

void PgCluster::stop()
{
    if (m_pid > 0) {
        // Fast shutdown: ends every session and waits for them.
        ::kill(m_pid, SIGINT);
        // Waiting first means the server no longer uses its files when they are deleted, and
        // leaves no zombie.
        waitFor(m_pid);
        m_pid = -1;
    }
    // This also runs from the destructor, where an exception would end the program, so removal
    // errors are dropped.
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

PgCluster& PgCluster::shared()
{
    // Built once, even if several threads ask at the same time, and destroyed at normal process
    // exit, which stops the server.
    static PgCluster cluster;
    return cluster;
}

std::string PgCluster::url(const std::string& database) const
{
    // The address names no host before the slash; the host parameter gives the socket folder
    // instead.
    return "postgresql://pelumo@/" + database + "?host=" + m_folder.string();
}

std::string PgCluster::createDatabase()
{
    // Counts up before use, so the first database is "pelumo_1" and no name repeats within a
    // cluster.
    const std::string name = "pelumo_" + std::to_string(++m_databases);
    // Connects to the "postgres" database, which initdb creates, because the new one does not
    // exist yet.
    const std::unique_ptr<PGconn, decltype(&PQfinish)> connection(
        PQconnectdb(url("postgres").c_str()), &PQfinish);
    // A failed connection still yields an object that holds the error text, so it is freed like a
    // good one.
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw std::runtime_error(
            std::string("PgCluster: cannot connect: ") + PQerrorMessage(connection.get()));
    // The name is ours, made of letters, digits and "_".
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexec(connection.get(), ("CREATE DATABASE " + name).c_str()), &PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error(std::string("PgCluster: ") + PQresultErrorMessage(result.get()));
    return url(name);
}

} // namespace pelumo::test
