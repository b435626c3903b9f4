/*
 * Hand-written scanners turn HTML, flat JSON and JPEG bytes into small values that tests can
 * compare. Each moves an index forward through the text it is given and keeps no state between
 * calls. The HTML scanner passes attribute values and text through the entity decoder, and its
 * list of tags is what findTag searches; numeric entities and JSON escapes share one UTF-8
 * encoder. The JSON and JPEG readers answer nothing when the input lacks the form they expect,
 * whereas the HTML scanner steps over what is not a start tag.
 */
#include "markup.h"

#include <cctype>
#include <cstdint>

namespace pelumo::test {
namespace {

// The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Writes one code point in one to four bytes, the lead byte holding the top bits and each later
// byte six more. For example 0xb7 becomes c2 b7, and 0x20ac becomes e2 82 ac.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

std::string decodeEntities(std::string_view text)
{
    // The transparent comparator lets find take a string_view without building a string.
    static const std::map<std::string, std::string, std::less<>> named
        = { { "amp", "&" }, { "lt", "<" }, { "gt", ">" }, { "quot", "\"" }, { "apos", "'" },
              { "middot", "\xc2\xb7" }, { "nbsp", "\xc2\xa0" } };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        // An ampersand with no semicolon within the next ten characters is plain text and is
        // copied as it is.
        if (end == std::string_view::npos || end - i > 10) {
            out += text[i];
            continue;
        }
        const std::string_view name = text.substr(i + 1, end - i - 1);
        if (name.starts_with('#')) {
            // Both "&#65;" and "&#x41;" give "A": the prefix to drop is one character for decimal
            // and two for hexadecimal.
            const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            appendUtf8(out,
                static_cast<std::uint32_t>(
                    std::stoul(std::string(name.substr(hex ? 2 : 1)), nullptr, hex ? 16 : 10)));
        } else if (const auto found = named.find(name); found != named.end()) {
            out += found->second;
        } else {
            // An unknown name stays as written, with its ampersand and semicolon.
            out += text.substr(i, end - i + 1);
        }
        // Stops on the semicolon; the loop's own step moves past it.
        i = end;
    }
    return out;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

} // namespace

std::vector<Tag> startTags(std::string_view html)
{
    std::vector<Tag> tags;
    std::size_t at = 0;
    // A search that starts at npos finds nothing, so a skip below that runs off the end also ends
    // this loop.
    while ((at = html.find('<', at)) != std::string_view::npos) {
        if (html.substr(at, 4) == "<!--") {
            at = html.find("-->", at);
            continue;
        }
        // Only a letter after "<" opens a start tag; end tags and a doctype are passed over here.
        if (at + 1 >= html.size() || !std::isalpha(static_cast<unsigned char>(html[at + 1]))) {
            at = html.find('>', at);
            continue;
        }
        std::size_t i = at + 1;
        Tag tag;
        while (i < html.size() && !isSpace(html[i]) && html[i] != '>' && html[i] != '/')
            tag.name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[i++])));
        for (;;) {
            // Skipping slashes as well as spaces keeps the "/" of "<br/>" from being read as an
            // attribute.
            while (i < html.size() && (isSpace(html[i]) || html[i] == '/'))
                ++i;
            if (i >= html.size() || html[i] == '>')
                break;
            std::size_t nameEnd = i;
            while (nameEnd < html.size() && !isSpace(html[nameEnd]) && html[nameEnd] != '='
                && html[nameEnd] != '>')
                ++nameEnd;
            const std::string name = lower(html.substr(i, nameEnd - i));
            i = nameEnd;
            // Stays empty for an attribute written without "=", such as "checked".
            std::string value;
            if (i < html.size() && html[i] == '=') {
                ++i;
                if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                    // The value ends at the same kind of quote that opened it, so the other kind
                    // may appear inside, as in title="it's".
                    const std::size_t close = html.find(html[i], i + 1);
                    value = decodeEntities(html.substr(i + 1, close - i - 1));
                    i = close + 1;
                } else {
                    const std::size_t start = i;
                    while (i < html.size() && !isSpace(html[i]) && html[i] != '>')
                        ++i;
                    value = decodeEntities(html.substr(start, i - start));
                }
            }
            // The first of two attributes with the same name is kept, since emplace does not
            // overwrite.
            tag.attributes.emplace(name, value);
        }
        at = i;
        // Scripts and styles hold no markup.
        const std::size_t next = tag.name == "script" || tag.name == "style"
            ? html.find("</" + tag.name, at)
            : html.find('<', at);
        // Here at is on the ">" of the tag. In "<b>Hi</b>" it is 2 and next is 5, so two
        // characters from 3 on are taken. With no further "<" the length is huge and substr cuts
        // it at the end of the text.
        if (at < html.size() && tag.name != "script" && tag.name != "style")
            tag.text = decodeEntities(html.substr(at + 1, next - at - 1));
        tags.push_back(std::move(tag));
        at = next;
    }
    return tags;
}

// With no attribute given, the tag name alone decides. Otherwise a tag lacking the attribute does
// not match, even when the value asked for is empty.
std::optional<Tag> findTag(const std::vector<Tag>& tags, const std::string& name,
    const std::string& attribute, const std::string& value)
{
    for (const Tag& tag : tags) {
        if (tag.name != name)
            continue;
        const auto found
            = attribute.empty() ? tag.attributes.end() : tag.attributes.find(attribute);
        if (attribute.empty() || (found != tag.attributes.end() && found->second == value))
            return tag;
    }
    return std::nullopt;
}

// The two lambdas and the main loop share the index i, so each continues where the last one
// stopped.
std::optional<std::map<std::string, std::string>> parseFlatJson(std::string_view json)
{
    std::size_t i = 0;
    const auto skip = [&] {
        while (i < json.size() && isSpace(json[i]))
            ++i;
    };
    // Expects i on the opening quote and leaves it just after the closing one; text that ends too
    // early gives nothing.
    const auto string = [&]() -> std::optional<std::string> {
        if (i >= json.size() || json[i] != '"')
            return std::nullopt;
        std::string out;
        for (++i; i < json.size() && json[i] != '"'; ++i) {
            if (json[i] != '\\') {
                out += json[i];
                continue;
            }
            if (++i >= json.size())
                return std::nullopt;
            switch (json[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u':
                if (i + 4 >= json.size())
                    return std::nullopt;
                appendUtf8(out,
                    static_cast<std::uint32_t>(
                        std::stoul(std::string(json.substr(i + 1, 4)), nullptr, 16)));
                // Moves from the "u" to the last of the four digits; the loop's step does the
                // rest.
                i += 4;
                break;
            // A quote, backslash or slash after a backslash stands for itself.
            default:
                out += json[i];
            }
        }
        if (i >= json.size())
            return std::nullopt;
        ++i;
        return out;
    };
    std::map<std::string, std::string> object;
    skip();
    if (i >= json.size() || json[i++] != '{')
        return std::nullopt;
    skip();
    if (i < json.size() && json[i] == '}')
        return object;
    for (;;) {
        skip();
        const auto key = string();
        skip();
        if (!key || i >= json.size() || json[i++] != ':')
            return std::nullopt;
        skip();
        std::optional<std::string> value;
        if (i < json.size() && json[i] == '"') {
            value = string();
        } else {
            // Numbers, true, false and null are kept as written, without checking their form. A
            // nested object or array starts with a character outside this set, so value stays
            // empty and the whole text is refused.
            const std::size_t start = i;
            while (i < json.size()
                && (std::isalnum(static_cast<unsigned char>(json[i])) || json[i] == '-'
                    || json[i] == '.' || json[i] == '+'))
                ++i;
            if (i > start)
                value = std::string(json.substr(start, i - start));
        }
        if (!value)
            return std::nullopt;
        object.emplace(*key, *value);
        skip();
        if (i < json.size() && json[i] == ',') {
            ++i;
            continue;
        }
        if (i < json.size() && json[i] == '}') {
            ++i;
            skip();
            // Only white space may follow the closing brace.
            return i == json.size() ? std::optional(object) : std::nullopt;
        }
        return std::nullopt;
    }
}

// Walks the segments after the two-byte start marker until a frame header turns up. There the
// height is stored before the width, each as two bytes, high byte first.
std::optional<Dimensions> jpegSize(std::string_view jpeg)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(jpeg[at]); };
    if (jpeg.size() < 4 || byte(0) != 0xff || byte(1) != 0xd8)
        return std::nullopt;
    std::size_t at = 2;
    // The bound keeps every byte read below, up to at + 8, inside the data.
    while (at + 9 < jpeg.size()) {
        if (byte(at) != 0xff)
            return std::nullopt;
        const unsigned marker = byte(at + 1);
        const std::size_t length = (byte(at + 2) << 8) | byte(at + 3);
        // Start of frame: baseline, extended or progressive.
        if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2)
            return Dimensions { (byte(at + 7) << 8) | byte(at + 8),
                (byte(at + 5) << 8) | byte(at + 6) };
        // The length counts its own two bytes but not the two of the marker. A segment at 2 with
        // length 16 puts the next at 20.
        at += 2 + length;
    }
    return std::nullopt;
}

} // namespace pelumo::test
