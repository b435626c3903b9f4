#include "front/multipart.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace pelumo::http {
namespace {

constexpr std::size_t maxHead = 8 * 1024;
constexpr std::size_t maxBoundary = 70;

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The value of `name=` among the ";"-separated parameters of a field, unquoted.
std::optional<std::string> parameter(std::string_view field, std::string_view name)
{
    std::size_t at = field.find(';');
    while (at != std::string_view::npos) {
        const auto next = field.find(';', at + 1);
        const auto item
            = trimmed(field.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
        const auto equals = item.find('=');
        if (equals != std::string_view::npos
            && trimmed(item.substr(0, equals)).size() == name.size()
            && ::strncasecmp(item.data(), name.data(), name.size()) == 0) {
            auto value = trimmed(item.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return std::string(value);
        }
        at = next;
    }
    return std::nullopt;
}

bool startsWithName(std::string_view line, std::string_view name)
{
    return line.size() > name.size() && line[name.size()] == ':'
        && ::strncasecmp(line.data(), name.data(), name.size()) == 0;
}

// A part's head: its Content-Disposition must name it as form data.
std::optional<MultipartFormData> parseHead(std::string_view head)
{
    MultipartFormData part;
    bool named = false;
    while (!head.empty()) {
        const auto end = head.find("\r\n");
        const auto line = head.substr(0, end);
        head = end == std::string_view::npos ? std::string_view() : head.substr(end + 2);
        if (startsWithName(line, "Content-Disposition")) {
            const auto value = trimmed(line.substr(20));
            if (value.size() < 9 || ::strncasecmp(value.data(), "form-data", 9) != 0)
                return std::nullopt;
            const auto name = parameter(value, "name");
            if (!name)
                return std::nullopt;
            part.name = *name;
            part.filename = parameter(value, "filename").value_or("");
            named = true;
        } else if (startsWithName(line, "Content-Type")) {
            part.content_type = std::string(trimmed(line.substr(13)));
        }
    }
    if (!named)
        return std::nullopt;
    return part;
}

} // namespace

std::optional<std::string> multipartBoundary(std::string_view contentType)
{
    const auto boundary = parameter(contentType, "boundary");
    if (!boundary || boundary->empty() || boundary->size() > maxBoundary)
        return std::nullopt;
    return boundary;
}

MultipartParser::MultipartParser(
    std::string boundary, MultipartHeader header, ContentReceiver receiver)
    : m_delimiter("\r\n--" + boundary)
    , m_header(std::move(header))
    , m_receiver(std::move(receiver))
{
    // The first delimiter may open the body, without the line break before it.
    m_pending = "\r\n";
}

bool MultipartParser::fail()
{
    m_state = State::Failed;
    m_pending.clear();
    return false;
}

bool MultipartParser::feed(const char* data, std::size_t size)
{
    if (m_state == State::Failed)
        return false;
    if (m_state == State::Done)
        return true;
    if (m_state == State::Body && passThrough(data, size))
        return m_state != State::Failed;
    m_pending.append(data, size);
    while (step()) { }
    return m_state != State::Failed;
}

// Hands on the bytes of a part's body from where they arrived, sparing the copy into
// m_pending that step() needs; false, having done nothing, when a delimiter may begin in
// the bytes kept back from before.
bool MultipartParser::passThrough(const char* data, std::size_t size)
{
    const std::size_t length = m_delimiter.size();
    if (size < length)
        return false;
    // A delimiter beginning in what was kept back ends within the first bytes that arrived.
    if (!m_pending.empty()) {
        const std::string seam = m_pending + std::string(data, length - 1);
        if (seam.find(m_delimiter) != std::string::npos)
            return false;
        if (!m_receiver(m_pending.data(), m_pending.size())) {
            fail();
            return true;
        }
        m_pending.clear();
    }
    const void* found = ::memmem(data, size, m_delimiter.data(), length);
    const std::size_t at
        = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size - length;
    if (at > 0 && !m_receiver(data, at)) {
        fail();
        return true;
    }
    // From the delimiter on, or what could still begin one, the usual way.
    m_pending.assign(data + at, size - at);
    while (step()) { }
    return true;
}

// Handles what the pending bytes allow; true when it may go on.
bool MultipartParser::step()
{
    switch (m_state) {
    case State::Preamble: {
        const auto at = m_pending.find(m_delimiter);
        if (at == std::string::npos) {
            // Keep only what could still begin a delimiter.
            if (m_pending.size() > m_delimiter.size())
                m_pending.erase(0, m_pending.size() - m_delimiter.size());
            return false;
        }
        m_pending.erase(0, at + m_delimiter.size());
        m_state = State::AfterDelimiter;
        return true;
    }
    case State::AfterDelimiter:
        if (m_pending.size() < 2)
            return false;
        if (m_pending.compare(0, 2, "--") == 0) {
            m_state = State::Done;
            m_pending.clear();
            return false;
        }
        if (m_pending.compare(0, 2, "\r\n") != 0)
            return fail();
        m_pending.erase(0, 2);
        m_state = State::Head;
        return true;
    case State::Head: {
        const auto end = m_pending.find("\r\n\r\n");
        if (end == std::string::npos)
            return m_pending.size() > maxHead ? fail() : false;
        if (end > maxHead)
            return fail();
        const auto part = parseHead(std::string_view(m_pending).substr(0, end));
        if (!part || !m_header(*part))
            return fail();
        m_pending.erase(0, end + 4);
        m_state = State::Body;
        return true;
    }
    case State::Body: {
        const auto at = m_pending.find(m_delimiter);
        // Without a delimiter, all but a possible start of one belongs to the part.
        const std::size_t data = at != std::string::npos ? at
            : m_pending.size() > m_delimiter.size()      ? m_pending.size() - m_delimiter.size()
                                                         : 0;
        if (data > 0 && !m_receiver(m_pending.data(), data))
            return fail();
        if (at == std::string::npos) {
            m_pending.erase(0, data);
            return false;
        }
        m_pending.erase(0, at + m_delimiter.size());
        m_state = State::AfterDelimiter;
        return true;
    }
    case State::Done:
    case State::Failed:
        return false;
    }
    return false;
}

} // namespace pelumo::http
