#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pelumo {

// What the connection gate needs to know of a request before a worker takes it: where its
// head ends and how much body follows. Only a cheap scan; the library parses it properly.
struct RequestHead
{
    enum class State {
        Partial, // the blank line that ends the head has not arrived yet
        Complete,
        TooLarge, // over the byte or field cap: answered 431 without reading further
    };
    State state = State::Partial;
    std::size_t headBytes = 0; // through the blank line
    std::size_t fields = 0;
    std::optional<std::uint64_t> contentLength; // absent when missing or unreadable
    bool chunked = false;
    bool expectContinue = false;
};

struct HeadLimits
{
    std::size_t bytes = 16 * 1024; // request line and header fields together
    std::size_t fields = 100;
};

[[nodiscard]] RequestHead scanHead(std::string_view bytes, const HeadLimits& limits);

} // namespace pelumo
