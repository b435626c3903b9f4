/*
 * Lookups and setters behind the request and answer that route handlers share with the connection
 * code. Both header maps order names through the comparison below, so lookups ignore case, while
 * parameter names match exactly. The setters only fill the answer in memory; the server session
 * writes it out after the handler returns.
 */
#include "front/http.h"

#include <algorithm>
#include <strings.h>

namespace pelumo::http {

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    // Field names are ASCII; the C library's tolower() would ask the locale for every byte.
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
        [&lower](unsigned char x, unsigned char y) { return lower(x) < lower(y); });
}

bool Request::has_header(const std::string& name) const
{
    return headers.contains(name);
}

std::string Request::get_header_value(const std::string& name) const
{
    const auto found = headers.find(name);
    // Missing and empty fields look alike here; has_header tells them apart.
    return found == headers.end() ? std::string() : found->second;
}

bool Request::has_param(const std::string& name) const
{
    return params.contains(name);
}

std::string Request::get_param_value(const std::string& name) const
{
    const auto found = params.find(name);
    return found == params.end() ? std::string() : found->second;
}

std::size_t Request::get_param_value_count(const std::string& name) const
{
    // Repeats count separately: parsing "a=1&a=2" gives 2, but "a=1&a=1" gives 1, since parseQuery
    // drops exact repeats.
    return params.count(name);
}

bool Request::is_multipart_form_data() const
{
    const std::string type = get_header_value("Content-Type");
    // Compares just the 19 characters of the type, so a following "; boundary=..." doesn't matter.
    return ::strncasecmp(type.c_str(), "multipart/form-data", 19) == 0;
}

void Response::set_header(const std::string& name, const std::string& value)
{
    // A value that could end the field and start another is dropped.
    if (value.find_first_of("\r\n") != std::string::npos)
        return;
    // Adds to the multimap without replacing, so setting a name twice sends two fields.
    headers.emplace(name, value);
}

bool Response::has_header(const std::string& name) const
{
    return headers.contains(name);
}

void Response::set_content(const char* data, std::size_t size, const std::string& contentType)
{
    body.assign(data, size);
    // Erased first, since set_header would otherwise leave two types.
    headers.erase("Content-Type");
    set_header("Content-Type", contentType);
}

void Response::set_content(std::string text, const std::string& contentType)
{
    body = std::move(text);
    headers.erase("Content-Type");
    set_header("Content-Type", contentType);
}

void Response::set_content_provider(
    std::size_t length, const std::string& contentType, ContentProvider provider)
{
    body.clear();
    // The size of the whole content, from which the session works out ranges and Content-Length.
    content_length = length;
    content_provider = std::move(provider);
    headers.erase("Content-Type");
    set_header("Content-Type", contentType);
}

} // namespace pelumo::http
