// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The machines whose shares were listed in this run, for the Machine
// field's completion. Kept in memory only.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Whether an enumeration that delivered `records` records listed its
// machine. Every SMB server offers at least IPC$, so an enumeration that
// delivered none failed.
bool ListedSuccessfully(std::size_t records);

// The hosts of the last kMax machines listed, newest first.
class RecentMachines {
public:
    static constexpr std::size_t kMax = 10;

    // Puts the host that `typed` names (MachineHost) first. An entry for the
    // same machine (the same MachineKey: "NAS" for "nas.local") goes; the
    // oldest goes past kMax. A text that names the local computer (no host)
    // is not kept.
    void Add(std::u16string_view typed);

    const std::vector<std::u16string>& Items() const { return m_items; }

private:
    std::vector<std::u16string> m_items;
};
