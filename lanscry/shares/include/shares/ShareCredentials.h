// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which credentials an enumeration call presents. Nothing here asks the user:
// a Kerberos ticket is used when the user already has a credential cache,
// otherwise the call is anonymous. No password is ever taken.

#include <functional>
#include <string>

enum class ShareCredentials {
    Anonymous,       // user "%": empty user name, empty password
    KerberosCcache,  // the user's Kerberos credential cache, Kerberos required
    Password,        // a given or saved login: user name, domain and password
};

// Answers whether a path names an existing regular file of non-zero size
// (isDirectory false) or an existing directory (isDirectory true).
using PathProbe = std::function<bool(const std::string& path, bool isDirectory)>;

// The choice for a credential-cache name as KRB5CCNAME gives it (null or
// empty: unset) and the user id whose default cache is FILE:/tmp/krb5cc_<uid>.
// FILE: and bare paths count when the file exists, DIR: when the directory
// (or, for DIR::path, the file) exists; KEYRING:, KCM: and other kept caches
// count as present; MEMORY: never does (it lives inside one process).
ShareCredentials ChooseShareCredentials(const char* ccacheName, unsigned uid,
                                        const PathProbe& probe);

// The choice for this process: KRB5CCNAME, getuid() and the file system.
ShareCredentials CurrentShareCredentials();

// "anonymous", "Kerberos credential cache" or "user name and password".
const char* ShareCredentialsText(ShareCredentials credentials);
