// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lanscry-list --discover [--shares] [--timeout SECONDS]: the machines found
// on the local link, one tab-separated line each (name, addresses,
// sources), or, with --shares, the machines to list.

#include "MachineListing.h"

#include <vector>

// RunDiscover's answer when --shares asks for the found machines' shares.
inline constexpr int kDiscoverListShares = -1;

// argv[first] is "--discover"; returns the exit status, or, with --shares,
// kDiscoverListShares with the found machines in `toList`: each shown by its
// name and listed at the name where it resolves, else at its address.
int RunDiscover(int argc, char** argv, int first, std::vector<ListTarget>* toList);
