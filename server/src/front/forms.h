#pragma once

#include "front/http.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelumo {

// Percent-encodes everything but the unreserved characters. Spaces become "%20", never
// "+": the app's decoder does not turn "+" back into a space.
[[nodiscard]] std::string percentEncode(std::string_view text);
// The same, appended to out.
void appendPercentEncoded(std::string& out, std::string_view text);

[[nodiscard]] std::string htmlEscape(std::string_view text);

// Items joined by one separator, as the app splits its list answers.
[[nodiscard]] std::string joinList(const std::vector<std::string>& items, char separator);

// An answer of name=value pairs, sent as application/x-www-form-urlencoded.
class FormAnswer
{
public:
    FormAnswer& add(std::string_view name, std::string_view value);
    [[nodiscard]] std::string text() const;

private:
    std::vector<std::pair<std::string, std::string>> m_fields;
};

void sendForm(http::Response& res, const FormAnswer& answer);
// An answer already encoded as name=value pairs.
void sendFormText(http::Response& res, std::string encoded);
void sendText(http::Response& res, int status, std::string_view text);

// The single value of a request variable; absent when missing or given more than once.
[[nodiscard]] std::optional<std::string> singleParam(
    const http::Request& req, const std::string& name);

} // namespace pelumo
