#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelumo {

// An address in its one numeric spelling ("127.0.0.1", "::1"); nothing when it is no IPv4 or
// IPv6 address.
[[nodiscard]] std::optional<std::string> numericAddress(std::string_view text);

// The client a request comes from. Behind a reverse proxy the socket's peer is the proxy, and
// the client is in the X-Forwarded-For list, which each proxy extends by the address it saw.
// Only proxies we trust wrote the entries right of the client, so the list is read from the
// right, past trusted proxies, to the first other address: anything left of that came from the
// client itself and could be anything. A peer that is not a trusted proxy is the client.
[[nodiscard]] std::string clientAddress(const std::string& peer, std::string_view forwardedFor,
    const std::vector<std::string>& trustedProxies);

} // namespace pelumo
