#pragma once

#include <string_view>

namespace pelumo {

// One line to stderr, timestamped; lines from many threads never interleave.
void logLine(std::string_view text);

} // namespace pelumo
