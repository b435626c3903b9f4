#pragma once

#include <cstdint>
#include <string>

namespace pelumo {

// A moment as US Pacific wall-clock text, e.g. "Mar 9, 2025 3:05 AM". The app adds " PT".
// The US daylight-saving rule is built in so the answer does not depend on the host's zone data.
[[nodiscard]] std::string pacificDisplayTime(std::int64_t unixSeconds);

} // namespace pelumo
