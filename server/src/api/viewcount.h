#pragma once

#include <string_view>

namespace pelumo {

// Programs that fetch a link to show a preview of it, or to index it, rather than a person
// watching: the link-preview fetchers of chat and social apps, search engines' crawlers,
// command-line clients. Their plays are never counted. An empty User-Agent is one of them.
[[nodiscard]] bool isAutomatedFetcher(std::string_view userAgent);

// The id a browser keeps for itself to be counted once a day: 32 lower-case hex digits.
[[nodiscard]] bool isViewerId(std::string_view text);

} // namespace pelumo
