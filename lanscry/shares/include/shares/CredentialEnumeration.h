// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An enumeration that presents the user's credentials in their order (see
// CredentialPlan.h): each source is presented to the share source, the
// listing is tried, and the plan decides after each attempt whether the next
// source is tried. A refused attempt delivers no record, so the receiver gets
// the records of one attempt only.

#include "shares/CredentialPlan.h"
#include "shares/EnumerateShares.h"
#include "shares/Login.h"
#include "shares/ShareSource.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Listed for a whole list; Refused when the machine refused the caller
// (WasRefused); Failed for anything else, a refusal after records too:
// records already delivered cannot be taken back, and another login's
// records would follow them, so the enumeration ends with that attempt.
AttemptOutcome OutcomeOf(const ShareListing& listing);

// The login saved for a machine (the text as typed), or nullopt when there is
// none or it cannot be read. Asked only when the saved-login source's turn comes.
using SavedLoginFinder = std::function<std::optional<Login>(const std::u16string& machine)>;

struct CredentialListing {
    ShareListing listing;  // of the last attempt
    // The sources tried, in order; a saved-login source without an item is
    // listed too, although nothing was presented for it.
    std::vector<CredentialSource> tried;
    // False when no source had anything to present (Kerberos required
    // without a credential cache, or only a saved login and no item): the
    // server was not asked, and `listing` says nothing.
    bool presented = false;
};

// Lists the shares of `server`, presenting `given` alone when it is set,
// otherwise the ticket (the source's own choice), then the saved login, then
// anonymous, as far as `available` holds them. The source is left presenting
// its own choice again.
CredentialListing EnumerateWithCredentials(ShareSource& source, const std::u16string& server,
                                           const ShareReceiver& receive,
                                           const AvailableSources& available,
                                           const std::optional<Login>& given,
                                           const SavedLoginFinder& findSaved,
                                           std::size_t limit = kShareRecordLimit,
                                           ShareLevels levels = ShareLevels::Auto);
