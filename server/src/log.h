#pragma once

#include <string_view>

namespace pelumo {

// One line to stderr, timestamped; lines from many threads never interleave. The caller only
// queues the line: a thread of the log's own writes what has gathered, so a request never
// waits on another's write. Every queued line is written by the time the program exits
// normally.
void logLine(std::string_view text);

} // namespace pelumo
