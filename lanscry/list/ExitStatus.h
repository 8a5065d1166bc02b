// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lanscry-list's exit statuses, and the status a listing ends with.

#include "shares/EnumerateShares.h"

#include <vector>

// Exit statuses.
inline constexpr int kExitUnreachable =
    1;  // no record: not reached, no answer, cut, other failures
inline constexpr int kExitUsage = 2;
inline constexpr int kExitRefused = 3;       // no record: the machine refused the caller
inline constexpr int kExitPartial = 4;       // records, then a failure or a bound
inline constexpr int kExitWriteFailed = 5;   // the output could not be written
inline constexpr int kExitNotStarted = 6;    // the client library did not start, or ended itself
inline constexpr int kExitClientFailed = 7;  // the client library crashed or hung on the answer
inline constexpr int kExitSomeMachines = 8;  // of several machines, some were listed, some not

// The exit status for one machine's listing.
int ExitStatusFor(const ShareListing& listing);

// The exit status for several machines' statuses, in order: 0 when all are
// 0, kExitSomeMachines when some are, else the first machine's.
int CombinedExitStatus(const std::vector<int>& statuses);
