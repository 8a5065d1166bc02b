// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The XAddrs of a WS-Discovery match, as URLs we may fetch metadata from,
// and the HTTP request that fetches from one. Platform-free.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The longest XAddr taken.
inline constexpr std::size_t kWsdMaxXAddr = 512;

// An XAddr we may fetch from: http only, the host a numeric IPv4 address or
// a bracketed IPv6 one (no name to resolve, no user part), a port, and a
// path of printable ASCII without blanks.
struct WsdXAddr {
    std::string host;  // without brackets
    std::uint16_t port = 80;
    std::string path;  // starts with '/'
    bool ipv6 = false;
};

std::optional<WsdXAddr> ParseWsdXAddr(std::string_view url);

// The HTTP/1.1 POST that carries `body` to `xaddr`.
std::string BuildHttpPost(const WsdXAddr& xaddr, std::string_view body);
