// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ListingController: the login context of the share list's listings, and
// the listings. It decides which credential sources a listing of a machine
// may present (a login given for it in this run, the Kerberos ticket, the
// saved logins), keeps the logins given in this run, saves a given login
// once the machine took it, and tells which given user the last listing
// presented. Each listing goes through EnumerateWithCredentials on the
// share source, with the fallback address in force for that listing only.
//
// The controller does no waiting of its own. A source that lists in the
// listing helper (HelperShareSource) hands each descriptor it waits on (the
// helper's answer, then its process) and the most milliseconds it waits to
// the ReadableWaiter it was made with. The program's waiter may run an event
// loop there, so events of the caller can run while a listing waits; a
// listing must not be started while another one runs.

#include "shares/CredentialEnumeration.h"
#include "shares/CredentialPlan.h"
#include "shares/EnumerateShares.h"
#include "shares/Login.h"
#include "shares/ShareSource.h"

#include <cstddef>
#include <functional>
#include <string>

// Saves `login` for `server` (a host name, UTF-8); false, with the reason,
// when the store refuses.
using LoginSaver =
    std::function<bool(const std::string& server, const Login& login, std::string& reason)>;

class ListingController {
public:
    // The controller lists through `source`, which must outlive it.
    explicit ListingController(ShareSource& source);

    // Where saved logins are found and saved (empty functions: there are
    // none), and whether the source's own choice is a Kerberos ticket
    // (asked at every listing; empty: it is not). Without this call a
    // listing presents a given login or goes anonymous.
    void SetCredentialSources(SavedLoginFinder findSaved, LoginSaver save,
                              std::function<bool()> hasTicket);

    // The sources a listing of `machine` (the text as typed) may present
    // now; asks the ticket check.
    AvailableSources SourcesFor(const std::u16string& machine) const;

    // Lists the shares of `machine` into `receive`, at most `limit` records,
    // presenting the sources of SourcesFor in the plan's order. Where the
    // machine's host does not resolve, the source lists at
    // `fallbackAddress` (empty: nowhere else); the source is left without
    // one afterwards.
    const CredentialListing& List(const std::u16string& machine, const ShareReceiver& receive,
                                  const std::string& fallbackAddress = {},
                                  std::size_t limit = kShareRecordLimit);

    // Connect As: `login` is the one given for `machine` for the rest of
    // the run (its text with A-Z folded, as MachineLogins keys it), and the
    // only one its listings present.
    void GiveLogin(const std::u16string& machine, Login login);
    const MachineLogins& Logins() const { return m_logins; }

    // Remember: saves the login given for `machine` under its host, when
    // there are a saver, a given login and a host, and the last listing
    // read the whole list. False, with the saver's reason, only when the
    // saver refused; true when it saved or when there was nothing to save.
    bool SaveGivenLogin(const std::u16string& machine, std::string& reason);

    // How the last listing ended.
    const ShareListing& LastListing() const { return m_last.listing; }
    // The given login's user ("DOMAIN\user", or "user" without a domain)
    // when the last listing ended on it; empty when it ended on another
    // source.
    const std::string& TriedUser() const { return m_triedUser; }

private:
    ShareSource& m_source;
    SavedLoginFinder m_findSaved;
    LoginSaver m_save;
    std::function<bool()> m_hasTicket;
    MachineLogins m_logins;
    CredentialListing m_last;
    std::string m_triedUser;
};
