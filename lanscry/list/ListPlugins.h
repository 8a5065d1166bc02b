// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lanscry-list's two plugins, loaded only by the runs that need them, so
// that a listing starts with neither Qt nor GLib in the process:
// - the discovery round (Qt Core and Network, sd-bus), for --discover;
// - the saved-login lookup (libsecret, GIO), when a saved login's turn comes.
// They are built with lanscry-list and installed beside it, in the private
// folder <its folder>/LANSCRY_PLUGIN_FROM_BIN (../lib/<triplet>/lanscry/,
// in the build tree as installed). Each exports one C entry, whose name carries the version of
// the call it takes.

#include "MachineListing.h"

#include "shares/Login.h"

#include <optional>
#include <string>
#include <vector>

// What the discovery round is asked for.
struct DiscoverRound {
    int seconds = 3;
    bool shares = false;
    char* program = nullptr;  // argv[0]
    // With `shares`: the machines found, to be listed.
    std::vector<ListTarget>* toList = nullptr;
};

// Looks for machines for `round.seconds`; with `shares` adds them to
// `*round.toList` and returns kDiscoverListShares, else prints them. The
// exit status otherwise.
using DiscoverRoundEntry = int(const DiscoverRound& round);
inline constexpr char kDiscoverPlugin[] = "lanscry-list-discover.so";
inline constexpr char kDiscoverEntry[] = "lanscry_list_discover_round_v1";

// The login saved for `host` (UTF-8, not empty) in the Secret Service, or
// nullopt; `reason` says why there is none.
using SavedLoginEntry = void(const std::string& host, std::optional<Login>& login,
                             std::string& reason);
inline constexpr char kSavedLoginPlugin[] = "lanscry-list-secrets.so";
inline constexpr char kSavedLoginEntry[] = "lanscry_list_saved_login_v1";

// The plugin `file` beside the running program.
std::string ListPluginPath(const char* file);

// Loads the plugin `file` (once; it stays loaded) and returns its entry
// `symbol`, or nullptr with `error` saying what is missing and why.
void* LoadListPluginEntry(const char* file, const char* symbol, std::string& error);

template <typename Entry>
Entry* LoadListPlugin(const char* file, const char* symbol, std::string& error)
{
    return reinterpret_cast<Entry*>(LoadListPluginEntry(file, symbol, error));
}
