/*
 * Matches paths against a route's pattern, deciding once, at construction, whether comparing text
 * can replace the regular expression.
 */
#include "front/routepattern.h"

namespace pelumo::http {

RoutePattern::RoutePattern(const std::string& pattern)
    : m_regex(pattern)
    , m_literal(pattern)
    , m_isLiteral(pattern.find_first_of(R"(\^$.|?*+()[]{})") == std::string::npos)
{ }

bool RoutePattern::match(const std::string& path, std::smatch& groups) const
{
    if (!m_isLiteral)
        return std::regex_match(path, groups, m_regex);
    // Drops groups left from an earlier match.
    groups = {};
    return path == m_literal;
}

} // namespace pelumo::http
