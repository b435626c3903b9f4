#include "front/routepattern.h"

namespace pelumo::http {

RoutePattern::RoutePattern(const std::string& pattern)
    : m_regex(pattern)
{ }

bool RoutePattern::match(const std::string& path, std::smatch& groups) const
{
    return std::regex_match(path, groups, m_regex);
}

} // namespace pelumo::http
