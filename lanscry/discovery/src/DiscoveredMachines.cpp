// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/DiscoveredMachines.h"

#include <algorithm>
#include <arpa/inet.h>

namespace {

// The bytes of a host name and of an interface name: ASCII letters and
// digits, '-', '_' and '.'.
bool IsNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

}  // namespace

// Names the sources whose bits are set, WS-Discovery first. The separator goes in only between two
// names, so with both bits and ", " the result is "WS-Discovery, mDNS"; with neither bit it is
// empty.
std::string DiscoverySourcesText(unsigned sources, std::string_view separator)
{
    std::string text;
    if (sources & kSourceWsd)
        text += "WS-Discovery";
    if (sources & kSourceMdns) {
        if (!text.empty())
            text += separator;
        text += "mDNS";
    }
    return text;
}

bool IsAcceptableMachineName(std::string_view name)
{
    if (name.empty() || name.size() > 253 || name[0] == '-' || name[0] == '.')
        return false;
    return std::all_of(name.begin(), name.end(), IsNameByte);
}

bool IsAcceptableAddress(std::string_view address)
{
    if (address.empty() || address.size() > 64)
        return false;
    // inet_pton needs a terminated string, which a string_view does not promise, and the copy can
    // be cut at the zone below.
    std::string text(address);
    unsigned char buffer[16];
    if (inet_pton(AF_INET, text.c_str(), buffer) == 1)
        return true;
    const std::size_t zone = text.find('%');
    if (zone != std::string::npos) {
        const std::string_view name = std::string_view(text).substr(zone + 1);
        if (name.empty() || name.size() > 15 || !std::all_of(name.begin(), name.end(), IsNameByte))
            return false;
        text.resize(zone);
    }
    return inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

// Merges one sighting into the list and returns true only if a machine, a source or an address was
// added. A later time alone returns false, as does a refused sighting. An empty address is allowed
// and records just the name and source.
bool DiscoveredMachines::Add(std::string_view name, std::string_view address, unsigned source,
                             std::int64_t nowMs)
{
    if (!IsAcceptableMachineName(name) || (!address.empty() && !IsAcceptableAddress(address)))
        return false;
    // Unknown bits are dropped here, or they would count as a new source below.
    source &= kSourceWsd | kSourceMdns;
    const std::string key = MachineKey(name);
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [&](const DiscoveredMachine& m) { return MachineKey(m.name) == key; });
    if (it == m_items.end()) {
        // A full list refuses new machines only; those already in it are still updated.
        if (m_items.size() >= kMaxMachines)
            return false;
        DiscoveredMachine machine;
        machine.name = std::string(name);
        if (!address.empty())
            machine.addresses.emplace_back(address);
        machine.sources = source;
        machine.lastSeenMs = nowMs;
        m_items.push_back(std::move(machine));
        return true;
    }
    bool changed = false;
    it->lastSeenMs = std::max(it->lastSeenMs, nowMs);
    if ((it->sources | source) != it->sources) {
        it->sources |= source;
        changed = true;
    }
    // Addresses are compared as text, so two spellings of one IPv6 address take two places. Once
    // kMaxAddresses are held, further ones are dropped without counting as a change.
    if (!address.empty() && it->addresses.size() < kMaxAddresses &&
        std::find(it->addresses.begin(), it->addresses.end(), address) == it->addresses.end()) {
        it->addresses.emplace_back(address);
        changed = true;
    }
    return changed;
}

std::vector<DiscoveredMachine> DiscoveredMachines::SortedByName() const
{
    // The copy is sorted, so m_items keeps the order in which machines were first seen.
    std::vector<DiscoveredMachine> sorted = m_items;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DiscoveredMachine& a, const DiscoveredMachine& b) {
                         return MachineKey(a.name) < MachineKey(b.name);
                     });
    return sorted;
}
