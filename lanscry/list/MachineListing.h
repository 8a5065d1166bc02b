// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lanscry-list's listing of one or more machines: each machine in a
// listing helper of its own, at most kParallelListings at once; each
// machine's lines, then its cause line, printed in the order given.

#include "ExitStatus.h"

#include "shares/CredentialEnumeration.h"
#include "shares/EnumerateShares.h"
#include "shares/Login.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::size_t kParallelListings = 8;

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

// Lists every target and prints to `out` and `err`; returns the exit status.
int ListMachines(const std::vector<ListTarget>& targets, const ListOptions& options, std::FILE* out,
                 std::FILE* err);
