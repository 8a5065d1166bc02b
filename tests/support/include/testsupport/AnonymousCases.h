// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Logins that are, or are not, the anonymous one (IsAnonymous's rule: an
// empty user and an empty password, whatever the domain). Every place that
// turns a login into credentials is tested against this one table.
// Needs lanscry_shares.

#include "shares/Login.h"

struct AnonymousCase {
    const char* what;
    const char* user;
    const char* domain;
    const char* password;
    bool anonymous;

    Login MakeLogin(KerberosUse kerberos = KerberosUse::Off) const
    {
        Login login;
        login.user = user;
        login.domain = domain;
        login.password.Assign(password);
        login.kerberos = kerberos;
        return login;
    }
};

inline constexpr AnonymousCase kAnonymousCases[] = {
    {"an empty user and password", "", "", "", true},
    {"a domain alone", "", "WORKGROUP", "", true},
    {"a password without a user", "", "", "secret-7", false},
    {"a user without a password", "nobody-here", "", "", false},
    {"a user, a domain and a password", "nobody-here", "WORKGROUP", "secret-7", false},
    {"a blank user", " ", "", "", false},
};
