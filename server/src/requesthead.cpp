/*
 * Scans the raw bytes of an HTTP request to find where its head ends and what the fields say about
 * the body. scanHead walks line by line from the start on each call and keeps no state, so a
 * caller with a partial head calls again with all the bytes so far. noteField picks out the few
 * fields that matter.
 */
#include "requesthead.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace pelumo {
namespace {

bool sameName(std::string_view a, std::string_view b)
{
    // Taking the characters as unsigned matters: std::tolower is undefined for negative values.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

void noteField(std::string_view line, RequestHead& head)
{
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    const auto name = line.substr(0, colon);
    const auto value = trimmed(line.substr(colon + 1));
    if (sameName(name, "Content-Length")) {
        std::uint64_t length = 0;
        const auto [end, error]
            = std::from_chars(value.data(), value.data() + value.size(), length);
        // The number must fill the whole value: "12" is taken, while "12x", "-1" or one beyond 64
        // bits leaves contentLength as it was.
        if (error == std::errc() && end == value.data() + value.size())
            head.contentLength = length;
    } else if (sameName(name, "Transfer-Encoding")) {
        head.chunked = true;
    } else if (sameName(name, "Expect")) {
        head.expectContinue = true;
    }
}

} // namespace

RequestHead scanHead(std::string_view bytes, const HeadLimits& limits)
{
    RequestHead head;
    std::size_t lineStart = 0;
    bool requestLine = true;
    for (;;) {
        const auto end = bytes.find("\r\n", lineStart);
        // The line break counts towards the cap: with 16384 bytes allowed, a break starting at
        // 16382 still fits and one at 16383 does not.
        if (end == std::string_view::npos || end + 2 > limits.bytes) {
            // Whatever the rest holds, this head can no longer fit.
            if (bytes.size() >= limits.bytes)
                head.state = RequestHead::State::TooLarge;
            return head;
        }
        const auto line = bytes.substr(lineStart, end - lineStart);
        lineStart = end + 2;
        // An empty first line is taken as the request line, not as the end of the head.
        if (line.empty() && !requestLine) {
            head.state = RequestHead::State::Complete;
            head.headBytes = lineStart;
            return head;
        }
        // With a cap of 100, the hundredth field passes and the next one stops the scan.
        if (!requestLine && ++head.fields > limits.fields) {
            head.state = RequestHead::State::TooLarge;
            return head;
        }
        if (!requestLine)
            noteField(line, head);
        requestLine = false;
    }
}

} // namespace pelumo
