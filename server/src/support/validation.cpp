/*
 * Checks request values one at a time: ids, flags, addresses, names and passwords are accepted
 * whole or refused, and nothing is trimmed or repaired. The text checks share utf8Length, which
 * decodes strictly and gives no value for malformed input, so it serves both as a validity test
 * and as a character count. Nothing here keeps state between calls, so the checks can run in any
 * order. New ids are drawn from the same range that the id parser accepts.
 */
#include "support/validation.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace pelumo {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}
bool isAsciiLetter(char c)
{
    return isLower(c) || (c >= 'A' && c <= 'Z');
}
bool isLocalChar(char c)
{
    return isAsciiLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '-';
}
bool isLabelChar(char c)
{
    return isAsciiLetter(c) || isDigit(c) || c == '_' || c == '-';
}
bool isTldChar(char c)
{
    return isAsciiLetter(c) || isDigit(c) || c == '_';
}

// True for bytes below 0x20 and for DEL. The cast matters where char is signed: a UTF-8 byte such
// as 0xc3 would otherwise be negative and count as below 0x20.
bool hasControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

// Whether a domain part "label." ... "tld" starts at text[at]. Labels and the final 2..4
// characters are matched as the app's test does, with backtracking over where the labels end.
bool domainAt(std::string_view text, std::size_t at)
{
    std::size_t pos = at;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && isLabelChar(text[end]))
            ++end;
        if (end == pos || end >= text.size() || text[end] != '.')
            break;
        pos = end + 1;
        std::size_t tld = 0;
        while (pos + tld < text.size() && isTldChar(text[pos + tld]))
            ++tld;
        // Two characters are enough, as nothing has to follow the match. In "b.c.de" the "c" after
        // the first dot is too short, so it becomes the next label, and "de" then matches.
        if (tld >= 2)
            return true;
    }
    return false;
}

} // namespace

std::optional<std::int32_t> parseId(std::string_view text)
{
    // At most ten digits fit easily in 64 bits, so the conversion below cannot overflow; the range
    // check then refuses 2147483648 and above.
    if (text.empty() || text.size() > 10 || text.front() == '0'
        || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool isVideoId(std::string_view text)
{
    return text.size() == 8
        && std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || isLower(c); });
}

std::optional<bool> parseFlag(std::string_view text)
{
    if (text == "0")
        return false;
    if (text == "1")
        return true;
    return std::nullopt;
}

bool isEmailAddress(std::string_view text)
{
    if (text.size() > maxEmailBytes || hasControl(text) || !utf8Length(text))
        return false;
    for (std::size_t at = text.find('@'); at != std::string_view::npos;
         at = text.find('@', at + 1)) {
        // Testing at > 0 first keeps the look-back inside the text when it begins with "@". A
        // failed "@" does not end the search, since a later one may still match.
        if (at > 0 && isLocalChar(text[at - 1]) && domainAt(text, at + 1))
            return true;
    }
    return false;
}

bool isDisplayName(std::string_view text)
{
    return !text.empty() && text.size() <= maxNameBytes && !hasControl(text) && utf8Length(text);
}

bool isLoginPassword(std::string_view text)
{
    return !text.empty() && text.size() <= maxPasswordBytes && utf8Length(text);
}

bool isSignupPassword(std::string_view text)
{
    if (text.size() > maxPasswordBytes)
        return false;
    const auto length = utf8Length(text);
    // The minimum counts code points, not bytes: four two-byte letters are 8 bytes and pass, while
    // two of them are 4 bytes and do not.
    return length && *length >= minSignupPasswordChars;
}

std::optional<std::size_t> utf8Length(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t point = 0;
        if (lead < 0x80) {
            point = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            extra = 1;
            point = lead & 0x1f;
        } else if ((lead & 0xf0) == 0xe0) {
            extra = 2;
            point = lead & 0x0f;
        } else if ((lead & 0xf8) == 0xf0) {
            extra = 3;
            point = lead & 0x07;
        } else {
            return std::nullopt;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below reads
        // its continuation bytes.
        if (i + extra >= text.size())
            return std::nullopt;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return std::nullopt;
            point = (point << 6) | (next & 0x3f);
        }
        static constexpr std::uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
        // Refuses overlong forms, surrogates and values past the Unicode range. For example, the
        // bytes c0 80 decode to 0, which is below 0x80, the smallest value that needs two bytes.
        if (point < smallest[extra] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return std::nullopt;
        i += extra + 1;
    }
    return count;
}

} // namespace pelumo

#include <sodium.h>

namespace pelumo {

// randombytes_uniform excludes its upper bound, so it yields 0 to 2147483646; adding 1 rules out
// zero and still fits the signed type.
std::int32_t randomId()
{
    return static_cast<std::int32_t>(
        randombytes_uniform(static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        + 1);
}

} // namespace pelumo
