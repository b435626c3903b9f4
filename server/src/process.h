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

    [[nodiscard]] bool succeeded() const { return end == End::Exited && exitCode == 0; }
};

// Runs a program from its argument vector (no shell), in its own process group, with stdin
// and stderr on /dev/null and stdout captured up to maxOutput bytes. The whole group is
// killed when the time limit passes or cancelFd (an eventfd, or -1) becomes readable.
[[nodiscard]] ProcessResult runProcess(const std::vector<std::string>& argv,
    std::chrono::milliseconds limit, int cancelFd, std::size_t maxOutput = 64 * 1024);

} // namespace pelumo
