#pragma once

#include <string>

namespace pelumo {

// The addresses clients use to reach the two ports, without a trailing slash.
struct Links
{
    std::string site;
    std::string media;

    [[nodiscard]] std::string viewerPage() const { return site + "/s/"; }
};

} // namespace pelumo
