// SPDX-License-Identifier: GPL-3.0-or-later
// The saved-login plugin of lanscry-list (ListPlugins.h): the Secret
// Service lookup of lanscry_secrets.

#include "ListPlugins.h"

#include "secrets/SecretStore.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) void
lanscry_list_saved_login_v1(const std::string& host, std::optional<Login>& login,
                            std::string& reason)
{
    SavedLoginLookup lookup = LookupSavedLogin(host);
    login = std::move(lookup.login);
    reason = std::move(lookup.reason);
}

// The entry's type is the one lanscry-list calls it by.
static_assert(std::is_same_v<decltype(lanscry_list_saved_login_v1), SavedLoginEntry>);
