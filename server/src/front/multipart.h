#pragma once

#include "front/http.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pelumo::http {

// The boundary a multipart/form-data Content-Type names; nothing when it names none or one
// longer than the 70 characters multipart bodies allow.
[[nodiscard]] std::optional<std::string> multipartBoundary(std::string_view contentType);

// Reads a multipart/form-data body as it arrives, in pieces of any size, and hands on each
// part's head and its bytes. A part's head may be at most 8 KiB; nothing before the first
// delimiter and after the last counts.
class MultipartParser
{
public:
    MultipartParser(std::string boundary, MultipartHeader header, ContentReceiver receiver);

    // False once the body is malformed or a function refused; nothing more is taken then.
    bool feed(const char* data, std::size_t size);
    // Whether the closing delimiter has arrived.
    [[nodiscard]] bool done() const { return m_state == State::Done; }

private:
    enum class State { Preamble, AfterDelimiter, Head, Body, Done, Failed };

    bool passThrough(const char* data, std::size_t size);
    bool step();
    bool fail();

    const std::string m_delimiter; // "\r\n--" + boundary
    MultipartHeader m_header;
    ContentReceiver m_receiver;
    State m_state = State::Preamble;
    std::string m_pending; // received, not yet handed on
};

} // namespace pelumo::http
