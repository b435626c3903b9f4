/*
 * Finds the address a request came from when it passed through proxies. clientAddress() starts at
 * the peer and reads the forwarded list from its right end, moving on only while the address it
 * holds is a listed proxy. numericAddress() brings entries into one spelling, so they can be
 * compared as text.
 */
#include "front/forwarding.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>

namespace pelumo {
namespace {

bool trusted(const std::string& address, const std::vector<std::string>& proxies)
{
    // An exact text match, so the list must use the spelling that inet_ntop() gives.
    return std::find(proxies.begin(), proxies.end(), address) != proxies.end();
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::optional<std::string> numericAddress(std::string_view text)
{
    const std::string address(text);
    char spelled[INET6_ADDRSTRLEN] = {};
    // Large enough for either family: IPv4 fills 4 of its 16 bytes.
    in6_addr bytes {};
    for (const int family : { AF_INET, AF_INET6 }) {
        if (::inet_pton(family, address.c_str(), &bytes) == 1
            && ::inet_ntop(family, &bytes, spelled, sizeof spelled))
            return std::string(spelled);
    }
    return std::nullopt;
}

std::string clientAddress(const std::string& peer, std::string_view forwardedFor,
    const std::vector<std::string>& trustedProxies)
{
    std::string client = peer;
    // With P and Q as proxies, peer P and the list "X, C, Q", this takes Q, then C, and stops
    // there. X is never read, as C could have sent it itself.
    while (trusted(client, trustedProxies) && !forwardedFor.empty()) {
        const auto comma = forwardedFor.rfind(',');
        const auto entry = trimmed(
            comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
        forwardedFor
            = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
        const auto address = numericAddress(entry);
        // What a proxy we trust wrote is an address; anything else leaves the proxy as the
        // client, rather than letting the text pick a client of its choice.
        if (!address)
            return client;
        client = *address;
    }
    return client;
}

} // namespace pelumo
