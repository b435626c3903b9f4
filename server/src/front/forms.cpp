/*
 * Encodes text for addresses, forms and HTML, and sends form or plain-text answers with caching
 * turned off. percentEncode() and FormAnswer::text() share appendPercentEncoded(), which writes
 * straight into the caller's string and so needs no temporary per field. sendForm() encodes the
 * pairs and passes them to sendFormText(), which also serves answers encoded beforehand.
 */
#include "front/forms.h"

#include <array>

namespace pelumo {

namespace {

// Worked out at compile time with one entry per byte value, so the test in the encoding loop is a
// single lookup.
constexpr auto unreservedBytes = [] {
    std::array<bool, 256> table {};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
            || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    return table;
}();

} // namespace

std::string percentEncode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    appendPercentEncoded(out, text);
    return out;
}

// Copies runs of plain bytes in one go. For "a b" the space at i = 1 first appends the one byte
// from plain = 0, then "%20", and sets plain to 2; the last append adds the "b". The text must not
// be a view into out, whose bytes may move as it grows.
void appendPercentEncoded(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::size_t plain = 0; // start of the run of bytes that stay as they are
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (unreservedBytes[byte])
            continue;
        out.append(text.data() + plain, i - plain);
        const char escaped[] = { '%', hex[byte >> 4], hex[byte & 0x0f] };
        out.append(escaped, sizeof escaped);
        plain = i + 1;
    }
    // Adds what follows the last escaped byte, which is nothing when the text ends in one.
    out.append(text.data() + plain, text.size() - plain);
}

// Escapes both kinds of quote, so the result also fits inside an attribute quoted either way.
std::string htmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string joinList(const std::vector<std::string>& items, char separator)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += separator;
        out += items[i];
    }
    return out;
}

FormAnswer& FormAnswer::add(std::string_view name, std::string_view value)
{
    m_fields.emplace_back(name, value);
    return *this;
}

std::string FormAnswer::text() const
{
    std::size_t size = 0;
    // The 2 is for '=' and '&'. The sum is a starting size and no limit: an escaped byte takes
    // three, and the string then grows as needed.
    for (const auto& [name, value] : m_fields)
        size += name.size() + value.size() + 2;
    std::string out;
    out.reserve(size);
    for (const auto& [name, value] : m_fields) {
        if (!out.empty())
            out += '&';
        appendPercentEncoded(out, name);
        out += '=';
        appendPercentEncoded(out, value);
    }
    return out;
}

void sendForm(http::Response& res, const FormAnswer& answer)
{
    sendFormText(res, answer.text());
}

void sendFormText(http::Response& res, std::string encoded)
{
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    // Called for the content type. It sets the body too, so it must come before the real text is
    // moved in.
    res.set_content("", 0, "application/x-www-form-urlencoded");
    // Moved, not copied: a long library answer is the largest thing this port sends.
    res.body = std::move(encoded);
}

void sendText(http::Response& res, int status, std::string_view text)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
}

std::optional<std::string> singleParam(const http::Request& req, const std::string& name)
{
    if (req.get_param_value_count(name.c_str()) != 1)
        return std::nullopt;
    return req.get_param_value(name.c_str());
}

} // namespace pelumo
