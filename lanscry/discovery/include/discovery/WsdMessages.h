// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// WS-Discovery (SOAP over UDP) and the WS-Transfer metadata Get that gives
// a device's computer name: the messages we send, and readers for the
// replies, which come from untrusted peers. Platform-free. The XAddrs that
// the Get is sent to are read by WsdXAddr.h, its HTTP response by
// HttpResponse.h.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint16_t kWsdPort = 3702;
inline constexpr char kWsdGroupV4[] = "239.255.255.250";
inline constexpr char kWsdGroupV6[] = "ff02::c";
// The largest datagram read; more is refused.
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
