/*
 * Runs one child program and collects its stdout, with a time limit and a way to cancel.
 * runProcess() spawns the child with the settings of SpawnSetup, then polls three descriptors: the
 * child's pidfd, the read end of the pipe and the caller's cancel descriptor. The loop ends when
 * the child has exited and its output is closed, or early on a timeout or cancellation, which
 * kills the child's process group. A child that was started is reaped before the result is
 * returned.
 */
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pelumo {
namespace {

// Owns one file descriptor.
class Fd
{
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    { }
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    [[nodiscard]] int get() const { return m_fd; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Spawn settings: a fresh process group, default signal handling and an empty signal mask
// (the service blocks SIGTERM in its threads; a child must not inherit that).
class SpawnSetup
{
public:
    SpawnSetup(int stdoutFd)
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Comes last, since the pipe's write end must still be open when it is copied to
        // descriptor 1.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setpgroup(&attributes, 0);
        // The mask, signal defaults and group set above take effect only through these flags.
        posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Follows the shell convention: a child ended by SIGKILL, signal 9, gives 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
    int cancelFd, std::size_t maxOutput)
{
    ProcessResult result;
    int pipeFds[2];
    if (argv.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    Fd readEnd(pipeFds[0]);
    Fd writeEnd(pipeFds[1]);

    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    {
        SpawnSetup setup(writeEnd.get());
        if (posix_spawnp(&pid, args[0], &setup.actions, &setup.attributes, args.data(), environ)
            != 0)
            return result;
    }
    // Our own copy of the write end would keep the pipe open, and the end of the output would
    // never be seen.
    writeEnd.reset();
    Fd pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    const auto deadline = std::chrono::steady_clock::now() + limit;
    result.end = ProcessResult::End::Exited;
    bool exited = false;
    bool outputOpen = true;
    while (!exited || outputOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.end = ProcessResult::End::TimedOut;
            break;
        }
        // poll() skips negative descriptors, so a source that is finished drops out, as does a
        // cancelFd of -1.
        pollfd fds[3] = { { exited ? -1 : pidFd.get(), POLLIN, 0 },
            { outputOpen ? readEnd.get() : -1, POLLIN, 0 }, { cancelFd, POLLIN, 0 } };
        // Waits a second at most: with 250 ms left it waits 250, with 5000 left 1000.
        if (::poll(fds, 3, static_cast<int>(std::min<long long>(left.count(), 1000))) < 0
            && errno != EINTR)
            break;
        if (fds[2].revents & POLLIN) {
            result.end = ProcessResult::End::Cancelled;
            break;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
            // At the cap the pipe is still read and the data dropped, so the child does not block
            // on a full pipe.
            if (got <= 0)
                outputOpen = false;
            else if (result.output.size() < maxOutput)
                result.output.append(buffer, static_cast<std::size_t>(got));
        }
        if (fds[0].revents & POLLIN)
            exited = true;
    }
    // The child is not reaped yet, so its pid cannot have been reused and -pid still names its own
    // group.
    if (result.end != ProcessResult::End::Exited)
        ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    result.exitCode = exitCodeOf(status);
    return result;
}

} // namespace pelumo
