// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The saved logins as the programs reach them: the Secret Service in use,
// a scripted store in tests. Server names are UTF-8 host names.

#include "secrets/SecretStore.h"
#include "shares/CredentialEnumeration.h"

#include <memory>
#include <string>

class SavedLoginStore {
public:
    virtual ~SavedLoginStore() = default;
    virtual SecretServiceStatus Status() = 0;
    virtual SavedLoginLookup Lookup(const std::string& server) = 0;
    virtual bool Store(const std::string& server, const Login& login, std::string& reason) = 0;
    virtual bool Forget(const std::string& server, const std::string& user, bool& removed,
                        std::string& reason) = 0;
};

// The desktop's Secret Service (the functions of SecretStore.h).
std::unique_ptr<SavedLoginStore> CreateSecretServiceLoginStore();

// The store's login for a machine as typed (its host, in UTF-8), for
// EnumerateWithCredentials; the local computer (no host) has none.
SavedLoginFinder SavedLoginFinderFor(SavedLoginStore& store);
