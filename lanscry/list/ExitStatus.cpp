// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExitStatus.h"

#include <algorithm>

// Turns the outcome of listings into exit statuses: one function maps a single listing, the other
// folds several machines' statuses into one. The order of the tests is the precedence: a refusal
// is looked for before the record count, and the cause decides only when no record came.
int ExitStatusFor(const ShareListing& listing)
{
    if (listing.Whole())
        return 0;
    if (WasRefused(listing))
        return kExitRefused;
    if (listing.records > 0)
        return kExitPartial;
    switch (listing.cause) {
    case ShareCause::ClientNotStarted:
    case ShareCause::ClientExited: return kExitNotStarted;
    case ShareCause::ClientFailed: return kExitClientFailed;
    case ShareCause::PortNotSupported: return kExitUsage;
    case ShareCause::TooManyShares: return kExitPartial;
    default: return kExitUnreachable;
    }
}

int CombinedExitStatus(const std::vector<int>& statuses)
{
    if (statuses.empty())
        return 0;
    const bool anyListed = std::find(statuses.begin(), statuses.end(), 0) != statuses.end();
    const bool allListed =
        std::all_of(statuses.begin(), statuses.end(), [](int s) { return s == 0; });
    if (allListed)
        return 0;
    // Statuses 3 and 0 give 8; 3 and 1 give 3.
    return anyListed ? kExitSomeMachines : statuses.front();
}
