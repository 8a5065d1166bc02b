// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The order in which an enumeration presents the user's credentials, as a
// pure plan: given which sources there are and how the previous attempt
// ended, which source comes next. The order is: a login given explicitly
// (command-line options or Connect As), the Kerberos credential cache, a
// login saved in the Secret Service, anonymous. A given login is tried alone;
// the plan moves on only after a refusal (logon failure or access denied),
// and presents each source at most once.

#include <optional>

enum class CredentialSource { Explicit, KerberosCcache, SavedLogin, Anonymous };

struct AvailableSources {
    bool explicitLogin = false;   // a login was given (options, Connect As)
    bool kerberosCcache = false;  // the user has a credential cache
    bool savedLogin = false;      // the Secret Service can be asked
    bool anonymous = true;        // false: no anonymous attempt (Kerberos required)
};

enum class AttemptOutcome {
    Listed,   // the server answered with the list
    Refused,  // logon failure or access denied: the next source may do better
    Failed,   // any other failure (no answer, unknown name, ...): another login will not help
};

// The source of the first attempt; nullopt when there is none.
std::optional<CredentialSource> FirstSource(const AvailableSources& available);

// The source after an attempt with `previous` ended in `outcome`; nullopt
// when the enumeration ends there. A source that turns out to have nothing
// to present when its turn comes (no saved item for the machine) is passed
// as `previous` with Refused, so the plan goes on past it.
std::optional<CredentialSource> NextSource(const AvailableSources& available,
                                           CredentialSource previous, AttemptOutcome outcome);

// "given login", "Kerberos credential cache", "saved login", "anonymous".
const char* CredentialSourceText(CredentialSource source);
