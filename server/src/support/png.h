#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelumo {

// An 8-bit RGB picture, rows top to bottom.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

[[nodiscard]] std::string encodePng(const Picture& picture);

} // namespace pelumo
