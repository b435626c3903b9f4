/*
 * Runs a program to its end under a time limit, keeping the start of its stdout and the tail of
 * its stderr. The parent prepares everything that allocates, then forks; the child sets up its
 * signals and descriptors and execs, with a third pipe to report an exec that failed. One poll
 * loop then watches the exit, both streams and a cancel descriptor. A timeout or cancel kills the
 * child's process group, and a child that was started is waited for before the result is returned.
 */
#include "support/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pelumo {
namespace {

constexpr std::size_t errorTailSize = 4096;
// How often the exit is looked for where the kernel has no pidfd_open.
constexpr int exitPollMs = 10;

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
    // A negative descriptor means none, so a second reset() closes nothing.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

struct Pipe
{
    Pipe()
    {
        int fds[2];
        // Close-on-exec keeps these ends out of programs other threads start meanwhile; a write
        // end held there would delay the end of the stream. On failure both ends stay -1.
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read.reset(fds[0]);
            write.reset(fds[1]);
        }
    }
    [[nodiscard]] bool valid() const { return read.get() >= 0; }

    Fd read;
    Fd write;
};

// argv[0] when it names a path, otherwise its first executable match on PATH. Looked up
// before the fork: the child may only make async-signal-safe calls.
std::string findProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/bin:/bin";
    for (;;) {
        const auto colon = folders.find(':');
        // An empty entry means the current folder: with PATH ":/bin" the first candidate is
        // "./name".
        const std::string folder(folders.substr(0, colon));
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        folders.remove_prefix(colon + 1);
    }
}

// The child between fork and exec; the service has other threads, so only
// async-signal-safe calls. An exec failure is reported through fd 3, which exec closes.
[[noreturn]] void becomeProgram(const std::string& file, char* const* args, int stdoutFd,
    int stderrFd, int execErrorFd, pid_t parent, int niceness)
{
    // The check closes the race of a parent that died before the prctl.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        ::_exit(127);
    ::setpgid(0, 0);
    // The service ignores SIGPIPE and blocks SIGTERM in its threads; exec would keep both.
    struct sigaction standard
    { };
    standard.sa_handler = SIG_DFL;
    // SIGKILL and SIGSTOP refuse a new action, so failures are passed over.
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr);
    // Unblocked only after the handlers are reset, so a pending signal meets its default action
    // and not a handler of the service.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull < 0 || ::dup2(devNull, 0) < 0 || ::dup2(stdoutFd, 1) < 0 || ::dup2(stderrFd, 2) < 0)
        ::_exit(127);
    // Comes after the streams are placed, since one of their descriptors may itself be 3, which
    // dup3 overwrites. dup3 fails on equal descriptors, hence the check.
    if (execErrorFd != 3 && ::dup3(execErrorFd, 3, O_CLOEXEC) < 0)
        ::_exit(127);
    ::close_range(4, ~0U, 0);
    if (niceness != 0)
        ::setpriority(PRIO_PROCESS, 0, niceness);
    ::execve(file.c_str(), args, environ);
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(3, &error, sizeof error);
    ::_exit(127);
}

// A death by signal is given as shells do: SIGKILL (9) becomes 128 + 9 = 137.
int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Reads what is there; false at the end of the stream.
bool readSome(int fd, std::string& into, std::size_t keep, bool keepTail)
{
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0)
        return errno == EINTR || errno == EAGAIN;
    if (got == 0)
        return false;
    if (keepTail) {
        into.append(buffer, static_cast<std::size_t>(got));
        // Cutting only past twice `keep` avoids shifting the text on each read: with 4096, three
        // full reads reach 12288 and are cut to 4096. runProcess makes the last cut.
        if (into.size() > 2 * keep)
            into.erase(0, into.size() - keep);
    } else if (into.size() < keep) {
        // Once `keep` is reached, further bytes are read and dropped, so the child never blocks on
        // a full pipe. The last read kept may overshoot by up to 4095 bytes.
        into.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

} // namespace

// The pointers lead into args, which must outlive the result unchanged; the null ends the list for
// execve.
std::vector<char*> execArgv(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

ProcessResult runProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
    int cancelFd, ProcessLimits limits)
{
    ProcessResult result;
    if (argv.empty())
        return result;
    const std::string file = findProgram(argv[0]);
    Pipe output;
    Pipe errors;
    Pipe execError;
    if (file.empty() || !output.valid() || !errors.valid() || !execError.valid())
        return result;

    // Built before the fork, as allocating in the child of a threaded process can deadlock.
    const std::vector<char*> args = execArgv(argv);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        return result;
    if (pid == 0)
        becomeProgram(file, args.data(), output.write.get(), errors.write.get(),
            execError.write.get(), parent, limits.niceness);
    // While the parent held these write ends, neither stream would end, and the read below would
    // wait forever after a successful exec.
    output.write.reset();
    errors.write.reset();
    execError.write.reset();

    int status = 0;
    int execErrno = 0;
    ssize_t got = 0;
    while ((got = ::read(execError.read.get(), &execErrno, sizeof execErrno)) < 0
        && errno == EINTR) { }
    // Bytes here are the errno of a failed exec. None means the pipe closed, through a successful
    // exec or an earlier _exit(127), which then shows as exit code 127.
    if (got > 0) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        return result;
    }

    // Without pidfd_open (older kernels, some sandboxes) the exit is found by polling.
    const Fd pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    result.end = ProcessResult::End::Exited;
    bool exited = false;
    bool reaped = false;
    bool outputOpen = true;
    bool errorsOpen = true;
    // Output may remain in the pipes after the exit, so both streams are read to their end. A
    // grandchild that keeps one open holds the loop until the limit.
    while (!exited || outputOpen || errorsOpen) {
        // This waitpid also reaps the child, so the one after the loop must be skipped; an exit
        // seen through the pidfd leaves the reaping to it.
        if (!exited && pidFd.get() < 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
            exited = reaped = true;
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.end = ProcessResult::End::TimedOut;
            break;
        }
        // poll passes over negative descriptors, so finished entries drop out while the indexes
        // stay fixed.
        pollfd fds[4] = { { exited ? -1 : pidFd.get(), POLLIN, 0 },
            { outputOpen ? output.read.get() : -1, POLLIN, 0 },
            { errorsOpen ? errors.read.get() : -1, POLLIN, 0 }, { cancelFd, POLLIN, 0 } };
        // The shorter of this and the time left is used: with 250 ms left and a pidfd, poll waits
        // at most 250 ms.
        const int wait = pidFd.get() < 0 && !exited ? exitPollMs : 1000;
        if (::poll(fds, 4, static_cast<int>(std::min<long long>(left.count(), wait))) < 0
            && errno != EINTR)
            break;
        if (fds[3].revents & POLLIN) {
            result.end = ProcessResult::End::Cancelled;
            break;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR))
            outputOpen = readSome(output.read.get(), result.output, limits.maxOutput, false);
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR))
            errorsOpen = readSome(errors.read.get(), result.errorTail, errorTailSize, true);
        if (fds[0].revents & POLLIN)
            exited = true;
    }
    // The negative pid reaches the group the child made with setpgid, so its own children die too
    // unless they changed group.
    if (result.end != ProcessResult::End::Exited)
        ::kill(-pid, SIGKILL);
    if (!reaped)
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    result.exitCode = exitCodeOf(status);
    if (result.errorTail.size() > errorTailSize)
        result.errorTail.erase(0, result.errorTail.size() - errorTailSize);
    return result;
}

} // namespace pelumo
