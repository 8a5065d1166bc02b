// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The machines that discovery found on the local link: each with its name,
// its addresses, the sources that announced it and when it was last seen.
// Platform-free; the texts are UTF-8 as the network delivered them, after
// the checks below.

#include "shares/MachineName.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a machine was found (bits of DiscoveredMachine::sources).
enum DiscoverySource : unsigned {
    kSourceWsd = 1u,   // WS-Discovery and its metadata's computer name
    kSourceMdns = 2u,  // a DNS-SD _smb._tcp service through Avahi
};

// "WS-Discovery", "mDNS", or both joined by `separator`, in that order.
std::string DiscoverySourcesText(unsigned sources, std::string_view separator);

struct DiscoveredMachine {
    std::string name;                    // as first announced
    std::vector<std::string> addresses;  // numeric, first seen first
    unsigned sources = 0;                // DiscoverySource bits
    std::int64_t lastSeenMs = 0;         // on the caller's monotonic clock
};

// Whether `name` may stand as a machine's name: 1 to 253 bytes of letters
// A-Z and a-z, digits, '-', '_' and '.', not starting with '-' or '.'. A
// name that announces anything else (blanks, control characters, slashes,
// non-ASCII) is dropped whole.
bool IsAcceptableMachineName(std::string_view name);

// Whether `address` is a plain numeric IPv4 or IPv6 address, an IPv6 one
// optionally with a "%interface" zone, at most 64 bytes.
bool IsAcceptableAddress(std::string_view address);

// At most kMaxMachines machines in the order they were first found; names
// with the same MachineKey are one machine.
class DiscoveredMachines {
public:
    static constexpr std::size_t kMaxMachines = 1000;
    static constexpr std::size_t kMaxAddresses = 8;

    // Records that `source` announced `name` at `address` (empty: none
    // known) at `nowMs`. A name or address that fails the checks above is
    // ignored; once kMaxMachines are kept, new names are ignored while the
    // known ones still update. Returns whether anything that is shown
    // changed (a new machine, address or source).
    bool Add(std::string_view name, std::string_view address, unsigned source, std::int64_t nowMs);

    const std::vector<DiscoveredMachine>& Items() const { return m_items; }
    // The machines ordered by their MachineKey.
    std::vector<DiscoveredMachine> SortedByName() const;
    void Clear() { m_items.clear(); }

private:
    std::vector<DiscoveredMachine> m_items;
};
