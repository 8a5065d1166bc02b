// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lanscry-list's listing of one or more machines: each machine in a
// listing helper of its own, at most kParallelListings at once; each
// machine's lines, then its cause line, printed in the order given.

#include "shares/CredentialEnumeration.h"
#include "shares/EnumerateShares.h"
#include "shares/Login.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::size_t kParallelListings = 8;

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

// A machine to list: the text that names it in the output and the cause
// lines and the server text that is listed (as typed, or the name it was
// found by), and for a found machine the address it was found at.
struct ListTarget {
    std::u16string shown;
    std::u16string server;
    std::string fallbackAddress;  // listed at where the server's name does not resolve
};

struct ListOptions {
    AvailableSources sources;
    std::optional<Login> login;
    SavedLoginFinder findSaved;  // called from one thread at a time
    ShareLevels levels = ShareLevels::Auto;
    bool machineField = false;  // each line starts with the machine's field
    std::string helperPath;
};

// The exit status for one machine's listing.
int ExitStatusFor(const ShareListing& listing);

// The exit status for several machines' statuses, in order: 0 when all are
// 0, kExitSomeMachines when some are, else the first machine's.
int CombinedExitStatus(const std::vector<int>& statuses);

// Lists every target and prints to `out` and `err`; returns the exit status.
int ListMachines(const std::vector<ListTarget>& targets, const ListOptions& options, std::FILE* out,
                 std::FILE* err);
