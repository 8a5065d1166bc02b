// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lanscry-list's saved logins: the Secret Service through the saved-login
// plugin (ListPlugins.h), loaded when a saved login's turn first comes.

#include "shares/CredentialEnumeration.h"

#include <cstdio>

// The finder for EnumerateWithCredentials: for a machine with a host, the
// login the plugin finds; the local computer (no host) has none. When the
// plugin cannot be loaded, one line on `err` says why and no machine has a
// saved login. Called from one thread at a time.
SavedLoginFinder PluginSavedLoginFinder(std::FILE* err);
