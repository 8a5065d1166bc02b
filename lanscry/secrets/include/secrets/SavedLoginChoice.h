// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which of several saved items for a server wins: a pure rule over what the
// Secret Service reports about each item.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SavedLoginCandidate {
    // How the item's server attribute names the machine: 0 as given, 1 in
    // lower case (the form that is stored), 2 in another spelling of the
    // same machine (the same MachineKey, "nas.local" for "NAS").
    int spelling = 0;
    bool forShare = false;       // the item names one share (its "object" attribute)
    std::uint64_t modified = 0;  // seconds since 1970, as the service reports
    std::string user;
};

// The index of the winner, or -1 for an empty list. In this order: the
// server as given, then its lower-case form, then any other spelling; a
// login for the whole server before one for a single share; the most
// recently modified; then the user name in byte order, so the choice never
// depends on the service's order.
int ChooseSavedLogin(const std::vector<SavedLoginCandidate>& candidates);
