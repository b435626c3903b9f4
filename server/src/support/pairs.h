#pragma once

#include <string_view>

namespace pelumo {

// Calls found(name, value) for each "name=value" item of text, items split at separator;
// an item without "=" is passed over. The views point into text.
template <typename Found> void forEachPair(std::string_view text, char separator, Found found)
{
    while (!text.empty()) {
        const auto end = text.find(separator);
        const auto item = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto equals = item.find('=');
        if (equals != std::string_view::npos)
            found(item.substr(0, equals), item.substr(equals + 1));
    }
}

} // namespace pelumo
