// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which of several saved items for a server wins: a pure rule over what the
// Secret Service reports about each item.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SavedLoginCandidate {
    // 0 for an item found under the server as given, 1 for one found only
    // under its lower-case form.
    int query = 0;
    bool forShare = false;       // the item names one share (its "object" attribute)
    std::uint64_t modified = 0;  // seconds since 1970, as the service reports
    std::string user;
};

// The index of the winner, or -1 for an empty list. In this order: the
// server as given before its lower-case form; a login for the whole server
// before one for a single share; the most recently modified; then the user
// name in byte order, so the choice never depends on the service's order.
int ChooseSavedLogin(const std::vector<SavedLoginCandidate>& candidates);
