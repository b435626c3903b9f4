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
    // The pattern itself when it holds no special character: matched by comparing, which
    // the busiest routes are, instead of running the expression for every request.
    std::string m_literal;
    bool m_isLiteral = false;
};

} // namespace pelumo::http
