/*
 * Encodes values for addresses, forms and HTML and sends short answers that must not be cached.
 * FormAnswer keeps its pairs in the order they were added, text() encodes them through
 * percentEncode(), and sendForm() sends the result.
 */
#include "forms.h"

namespace pelumo {

std::string percentEncode(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // A plain char may be negative, and a negative value shifted below would index outside the
        // digit table.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_'
            || byte == '~') {
            out += c;
        } else {
            // The high four bits give the first digit, the low four the second: a space, 0x20,
            // becomes "%20".
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0f];
        }
    }
    return out;
}

// Works in one pass over the input, so the ampersand of an entity it has just written is not
// escaped again.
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
    std::string out;
    for (const auto& [name, value] : m_fields) {
        // Empty only before the first pair, since even a pair with an empty name adds its '='.
        if (!out.empty())
            out += '&';
        out += percentEncode(name);
        out += '=';
        out += percentEncode(value);
    }
    return out;
}

void sendForm(httplib::Response& res, const FormAnswer& answer)
{
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    res.set_content(answer.text(), "application/x-www-form-urlencoded");
}

void sendText(httplib::Response& res, int status, std::string_view text)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
}

std::optional<std::string> singleParam(const httplib::Request& req, const std::string& name)
{
    // A variable given twice counts as absent, so callers need not choose between two values:
    // "v=1&v=2" gives nullopt.
    if (req.get_param_value_count(name.c_str()) != 1)
        return std::nullopt;
    return req.get_param_value(name.c_str());
}

} // namespace pelumo
