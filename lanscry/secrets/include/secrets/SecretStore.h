// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SMB logins in the desktop's Secret Service (GNOME's keyring, KDE's wallet),
// under the schema org.gnome.keyring.NetworkPassword with protocol "smb",
// where desktop file managers keep them. Every call is synchronous and none
// unlocks a store or shows a prompt: a locked item counts as absent, and
// storing or forgetting needs an unlocked default collection. Without a
// D-Bus session bus, or with no Secret Service on it, the store is absent
// and the calls return at once with a reason.

#include "shares/Login.h"

#include <optional>
#include <string>

enum class SecretServiceState {
    Absent,  // no session bus, or no Secret Service on it: nothing is saved or found
    Locked,  // the service answers but its default collection is locked (or missing)
    Ready,   // logins can be looked up, stored and forgotten
};

struct SecretServiceStatus {
    SecretServiceState state = SecretServiceState::Absent;
    // Why it is not Ready, as a sentence for a tool tip; empty when Ready.
    std::string reason;
};

// Asks the session bus. A session bus is one named by DBUS_SESSION_BUS_ADDRESS
// or a socket at $XDG_RUNTIME_DIR/bus; nothing is launched to find one.
SecretServiceStatus QuerySecretService();

struct SavedLoginLookup {
    std::optional<Login> login;  // the winning item; Kerberos use Desired
    std::string reason;          // why there is none (for a tool tip or a log)
};

// The login saved for `server` (UTF-8): of the items whose server attribute
// names the same machine (MachineKey: "NAS", "nas" and "nas.local" are one),
// the one ChooseSavedLogin picks, which prefers the server as given, then in
// lower case (the Machine field upper-cases letters, file managers store
// lower case), then other spellings. Locked items are skipped, and only the
// secrets of this machine's items are read.
SavedLoginLookup LookupSavedLogin(const std::string& server);

// Saves `login` for `server`, which is stored in lower case, in the default
// collection; an item with the same attributes is replaced. False, with the
// reason, when the store is not Ready or refuses.
bool StoreSavedLogin(const std::string& server, const Login& login, std::string& reason);

// Removes the logins saved under protocol smb for `server`'s machine, in
// any spelling LookupSavedLogin finds; only those of `user` when it is not
// empty. Sets `removed` to
// whether any item went. False, with the reason, when the store is not Ready
// or refuses.
bool ForgetSavedLogin(const std::string& server, const std::string& user, bool& removed,
                      std::string& reason);

// The server text as StoreSavedLogin writes it: ASCII letters in lower
// case, nothing else changed (so "NAS" is stored as "nas", "nas.local" as
// "nas.local"; which items are one machine is MachineKey's to say).
std::string SecretServerName(const std::string& server);
