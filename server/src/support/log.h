#pragma once

#include <optional>
#include <string_view>

namespace pelumo {

enum class LogLevel { Info, Warning, Error };

// The layer a line comes from, named in it, so one part of the service can be followed.
enum class LogCategory { Front, Api, Store, Media, Service };

// Lines below `least` are dropped (Info by default): a busy service can keep only what
// needs a look.
void setLogLevel(LogLevel least);
[[nodiscard]] std::optional<LogLevel> parseLogLevel(std::string_view name);

// One line to stderr, timestamped, with its level and category; lines from many threads
// never interleave. The caller only queues the line: a thread of the log's own writes what
// has gathered, so a request never waits on another's write. Every queued line is written
// by the time the program exits normally.
void logLine(LogLevel level, LogCategory category, std::string_view text);

} // namespace pelumo
