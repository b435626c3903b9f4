#pragma once

#include <regex>
#include <string>

namespace pelumo::http {

// A route's path pattern (a regular expression that must match the whole path).
class RoutePattern
{
public:
    explicit RoutePattern(const std::string& pattern);

    // Whether the path matches; its groups land in `groups`.
    bool match(const std::string& path, std::smatch& groups) const;

private:
    std::regex m_regex;
};

} // namespace pelumo::http
