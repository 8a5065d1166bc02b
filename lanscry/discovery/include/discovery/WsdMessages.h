// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// WS-Discovery (SOAP over UDP) and the WS-Transfer metadata Get that gives
// a device's computer name: the messages we send, and readers for the
// replies, which come from untrusted peers. Platform-free.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint16_t kWsdPort = 3702;
inline constexpr char kWsdGroupV4[] = "239.255.255.250";
inline constexpr char kWsdGroupV6[] = "ff02::c";
// The largest datagram or metadata response read; more is refused.
inline constexpr std::size_t kWsdMaxMessage = 64 * 1024;
// The longest endpoint reference taken from a reply.
inline constexpr std::size_t kWsdMaxEndpoint = 256;

// A Probe for devices (wsdp:Device), a Resolve of one endpoint, and the
// metadata Get addressed to one endpoint. `messageId` is our urn:uuid.
std::string BuildWsdProbe(std::string_view messageId);
std::string BuildWsdResolve(std::string_view messageId, std::string_view endpoint);
std::string BuildWsdGet(std::string_view messageId, std::string_view endpoint);

// One ProbeMatch or ResolveMatch.
struct WsdMatch {
    std::string endpoint;             // wsa:Address, printable ASCII
    std::string types;                // wsd:Types as given
    std::vector<std::string> xaddrs;  // wsd:XAddrs split at blanks
};

// A ProbeMatches or ResolveMatches message.
struct WsdReply {
    std::string relatesTo;  // the MessageID of the message it answers
    std::vector<WsdMatch> matches;
};

// The matches of a datagram, or nothing when it is not well-formed XML
// within the limits, not a SOAP envelope, or neither kind of reply. A match
// without a usable endpoint is left out.
std::optional<WsdReply> ParseWsdReply(std::string_view datagram);

// What pub:Computer says: "NAME/Workgroup:GROUP", "NAME/Domain:DOMAIN" or
// a bare "NAME".
struct WsdComputer {
    std::string name;
    std::string workgroup;
    std::string domain;
};

std::optional<WsdComputer> ParseWsdComputerText(std::string_view text);
// The pub:Computer of a GetResponse body, or nothing.
std::optional<WsdComputer> ParseWsdMetadata(std::string_view body);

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

// Reading an HTTP response as it arrives.
struct HttpResponse {
    enum State { kNeedMore, kComplete, kBad } state = kNeedMore;
    int status = 0;
    std::string body;
};

// `bytes` is everything received so far and `closed` whether the peer has
// closed. The body ends at its Content-Length, its last chunk, or the close.
// Headers over 8 KiB, malformed status lines, lengths or chunks are kBad.
HttpResponse ParseHttpResponse(std::string_view bytes, bool closed);
