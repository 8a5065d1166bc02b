// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/WsdXAddr.h"

#include "PeerText.h"

#include "discovery/DiscoveredMachines.h"

namespace {

// Turns a device's http address into host, port and path, and builds the HTTP request that is sent
// there. ParseWsdXAddr checks the whole text, cuts it at the first slash and hands the part before
// it to one of two host readers, which leave the port as raw digits for it to check. BuildHttpPost
// is the way back: it puts the parsed fields into a request and appends the body.
constexpr std::string_view kHttpScheme = "http://";

// Reads "[v6]" or "[v6]:port" into `x`, with the port's digits in `port`.
bool ReadBracketedHost(std::string_view authority, WsdXAddr& x, std::string_view& port)
{
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos)
        return false;
    // The brackets are dropped here, so the ipv6 flag is what tells BuildHttpPost to put them
    // back.
    x.host = std::string(authority.substr(1, close - 1));
    x.ipv6 = true;
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
        if (after[0] != ':')
            return false;
        port = after.substr(1);
    }
    // A '%' would start a zone index, which is refused in a host.
    return x.host.find('%') == std::string::npos && IsAcceptableAddress(x.host);
}

// Reads "v4" or "v4:port" into `x`, with the port's digits in `port`.
bool ReadPlainHost(std::string_view authority, WsdXAddr& x, std::string_view& port)
{
    const std::size_t colon = authority.find(':');
    // Without a colon the position is npos, and substr then takes the whole authority as the host.
    x.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos)
        port = authority.substr(colon + 1);
    return x.host.find(':') == std::string::npos && IsAcceptableAddress(x.host);
}

}  // namespace

std::optional<WsdXAddr> ParseWsdXAddr(std::string_view url)
{
    if (url.size() > kWsdMaxXAddr || !StartsWithFold(url, kHttpScheme) || !PrintableNoBlank(url))
        return std::nullopt;
    url.remove_prefix(kHttpScheme.size());
    const std::size_t slash = url.find('/');
    const std::string_view authority = url.substr(0, slash);
    WsdXAddr x;
    // "v4:8080/ws" gives authority "v4:8080" and path "/ws"; without a slash the path becomes "/",
    // as a request line needs one.
    x.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    if (authority.find('@') != std::string_view::npos || x.path.find('#') != std::string::npos)
        return std::nullopt;
    std::string_view port;
    const bool hostRead = !authority.empty() && authority[0] == '['
                              ? ReadBracketedHost(authority, x, port)
                              : ReadPlainHost(authority, x, port);
    if (!hostRead)
        return std::nullopt;
    // A trailing colon leaves `port` empty, so it is looked for separately; "v4:" then goes
    // through the number check instead of passing as an address without a port.
    if (!port.empty() || authority.back() == ':') {
        std::uint64_t value = 0;
        if (!ParseBoundedNumber(port, 65535, value) || value == 0)
            return std::nullopt;
        // The bound of 65535 above makes this narrowing lossless.
        x.port = std::uint16_t(value);
    }
    return x;
}

std::string BuildHttpPost(const WsdXAddr& xaddr, std::string_view body)
{
    std::string request = "POST ";
    // The path is copied in as it stands, so it must hold no blank or line break, which would end
    // the request target or the line early.
    request += xaddr.path;
    request += " HTTP/1.1\r\nHost: ";
    if (xaddr.ipv6) {
        request += '[';
        request += xaddr.host;
        request += ']';
    } else {
        request += xaddr.host;
    }
    request += ':';
    request += std::to_string(xaddr.port);
    request += "\r\nContent-Type: application/soap+xml\r\n"
               "User-Agent: lanscry\r\nConnection: close\r\nContent-Length: ";
    // The length counts bytes, not characters, and must match the body appended below.
    request += std::to_string(body.size());
    request += "\r\n\r\n";
    request += body;
    return request;
}
