#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace pelumo {

struct ProcessResult
{
    enum class End { Exited, TimedOut, Cancelled, NotStarted };
    End end = End::NotStarted;
    int exitCode = -1;
    std::string output;
    // The last few KiB the program wrote to stderr: what it said about its failure.
    std::string errorTail;

    [[nodiscard]] bool succeeded() const { return end == End::Exited && exitCode == 0; }
};

struct ProcessLimits
{
    std::size_t maxOutput = 64 * 1024;
    // Added to the program's nice value; background work passes 19.
    int niceness = 0;
};

// What execv takes: a pointer to each argument, then a null one. It points into args, so it
// is valid while args lives unchanged.
[[nodiscard]] std::vector<char*> execArgv(const std::vector<std::string>& args);

// Runs a program from its argument vector (no shell), in its own process group, with stdin
// on /dev/null, stdout captured up to maxOutput bytes and the tail of stderr kept. The whole
// group is killed when the time limit passes or cancelFd (an eventfd, or -1) becomes
// readable. The program is killed, too, should the calling thread die (a killed service
// leaves no program running), so call it from a thread that outlives the run.
[[nodiscard]] ProcessResult runProcess(const std::vector<std::string>& argv,
    std::chrono::milliseconds limit, int cancelFd, ProcessLimits limits = {});

} // namespace pelumo
