#pragma once

// ServiceProcess: runs the real pelumo-service for a test, with no Qt and no test framework.
//
//   #include "serviceprocess.h"          // link the CMake target pelumo-service-launcher
//
//   pelumo::ServiceProcess service;       // temp data folder, ports 0/0, waits for "listening"
//   service.serviceUrl();                 // "http://127.0.0.1:PORT" of /chk2/, /login/, ...
//   service.mediaUrl();                   // "http://127.0.0.1:PORT" of uploads, thumbs, clips
//   service.servicePort(); service.mediaPort(); service.dataDir(); service.pid();
//   service.extraArgs();                // the flags it was started with beyond the defaults
//   service.kill9();                      // crash it (for recovery tests)
//   service.restart();                    // start again on the same data folder
//   // the destructor sends SIGTERM, waits, and removes a data folder it made; should the
//   // test process die first, the program gets SIGTERM from the kernel (construct it on
//   // the thread that lives longest, as that thread's end counts as the parent's death)
//
// Options: binary (default PELUMO_SERVICE_BINARY, which the launcher target defines as the
// built program's path), dataDir (empty: a fresh folder under the temp directory), extraArgs
// (more flags, e.g. {"--max-upload", "100000"}), logFile (empty: the program's log goes to
// this process's stderr; otherwise appended to that file), startTimeout.
// The constructor throws std::runtime_error when the program does not report listening in
// time.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pelumo {

class ServiceProcess
{
public:
    struct Options
    {
#ifdef PELUMO_SERVICE_BINARY
        std::string binary = PELUMO_SERVICE_BINARY;
#else
        std::string binary = "pelumo-service";
#endif
        std::filesystem::path dataDir;
        std::vector<std::string> extraArgs;
        std::filesystem::path logFile;
        std::chrono::milliseconds startTimeout { 20000 };
    };

    ServiceProcess()
        : ServiceProcess(Options {})
    { }

    explicit ServiceProcess(Options options)
        : m_options(std::move(options))
    {
        if (m_options.dataDir.empty()) {
            std::string pattern
                = (std::filesystem::temp_directory_path() / "pelumo-service-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                throw std::runtime_error("ServiceProcess: cannot make a data folder");
            m_options.dataDir = pattern;
            m_ownsDataDir = true;
        }
        try {
            launch();
        } catch (...) {
            removeDataDir();
            throw;
        }
    }

    ~ServiceProcess()
    {
        stop();
        removeDataDir();
    }

    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    [[nodiscard]] int servicePort() const
    {
        return m_servicePort;
    }
    [[nodiscard]] int mediaPort() const
    {
        return m_mediaPort;
    }
    [[nodiscard]] std::string serviceUrl() const
    {
        return "http://127.0.0.1:" + std::to_string(m_servicePort);
    }
    [[nodiscard]] std::string mediaUrl() const
    {
        return "http://127.0.0.1:" + std::to_string(m_mediaPort);
    }
    [[nodiscard]] const std::filesystem::path& dataDir() const
    {
        return m_options.dataDir;
    }
    [[nodiscard]] pid_t pid() const
    {
        return m_pid;
    }
    [[nodiscard]] const std::vector<std::string>& extraArgs() const
    {
        return m_options.extraArgs;
    }

    // SIGTERM and wait; returns the exit status (-1 when it was not running).
    int stop()
    {
        return end(SIGTERM);
    }

    // SIGKILL and wait, as a crash would leave things.
    void kill9()
    {
        end(SIGKILL);
    }

    // Starts the program again on the same data folder (new ports).
    void restart()
    {
        stop();
        launch();
    }

private:
    void removeDataDir()
    {
        if (m_ownsDataDir) {
            std::error_code ignored;
            std::filesystem::remove_all(m_options.dataDir, ignored);
        }
    }

    void launch()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("ServiceProcess: pipe failed");
        std::vector<std::string> args = { m_options.binary, "--data", m_options.dataDir.string(),
            "--service-port", "0", "--media-port", "0" };
        args.insert(args.end(), m_options.extraArgs.begin(), m_options.extraArgs.end());
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls here. The program gets SIGTERM if the test dies
            // without running the destructor (a crash, a ctest timeout).
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            ::dup2(fds[1], 1);
            if (!m_options.logFile.empty()) {
                const int log
                    = ::open(m_options.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
                if (log >= 0)
                    ::dup2(log, 2);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid < 0) {
            ::close(fds[0]);
            throw std::runtime_error("ServiceProcess: cannot start " + m_options.binary);
        }
        const std::string line = readLine(fds[0]);
        ::close(fds[0]);
        if (!parsePorts(line)) {
            end(SIGKILL);
            throw std::runtime_error("ServiceProcess: " + m_options.binary
                + " did not report listening, got '" + line + "'");
        }
    }

    // The first line on the program's stdout, within the start timeout.
    std::string readLine(int fd) const
    {
        const auto deadline = std::chrono::steady_clock::now() + m_options.startTimeout;
        std::string line;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd poller { fd, POLLIN, 0 };
            if (left.count() <= 0 || ::poll(&poller, 1, static_cast<int>(left.count())) <= 0)
                return line;
            char c = 0;
            const ssize_t got = ::read(fd, &c, 1);
            if (got <= 0 || c == '\n')
                return line;
            line += c;
        }
    }

    bool parsePorts(const std::string& line)
    {
        const std::string prefix = "pelumo-service listening service=";
        const auto media = line.find(" media=");
        if (line.rfind(prefix, 0) != 0 || media == std::string::npos)
            return false;
        m_servicePort = std::atoi(line.c_str() + prefix.size());
        m_mediaPort = std::atoi(line.c_str() + media + 7);
        return m_servicePort > 0 && m_mediaPort > 0;
    }

    int end(int signal)
    {
        if (m_pid <= 0)
            return -1;
        ::kill(m_pid, signal);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    Options m_options;
    bool m_ownsDataDir = false;
    pid_t m_pid = -1;
    int m_servicePort = 0;
    int m_mediaPort = 0;
};

} // namespace pelumo
