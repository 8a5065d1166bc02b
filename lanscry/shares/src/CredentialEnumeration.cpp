// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/CredentialEnumeration.h"

// Lists a server's shares by trying credential sources in turn. FirstSource and NextSource choose
// the source, and OutcomeOf reduces each listing to the outcome that NextSource decides by. The
// result holds the last listing made and every source tried.
AttemptOutcome OutcomeOf(const ShareListing& listing)
{
    if (listing.Whole())
        return AttemptOutcome::Listed;
    if (WasRefused(listing))
        return AttemptOutcome::Refused;
    return AttemptOutcome::Failed;
}

CredentialListing EnumerateWithCredentials(ShareSource& source, const std::u16string& server,
                                           const ShareReceiver& receive,
                                           const AvailableSources& available,
                                           const std::optional<Login>& given,
                                           const SavedLoginFinder& findSaved, std::size_t limit,
                                           ShareLevels levels)
{
    AvailableSources sources = available;
    // The Explicit case dereferences given unchecked, so that source stays available only with a
    // login present.
    sources.explicitLogin = available.explicitLogin && given.has_value();
    sources.savedLogin = available.savedLogin && findSaved != nullptr;

    CredentialListing result;
    std::optional<CredentialSource> next = FirstSource(sources);
    while (next) {
        const CredentialSource current = *next;
        result.tried.push_back(current);
        // Stays Refused when no saved login is found: no call is made, and NextSource is told the
        // same as after a refusal.
        AttemptOutcome outcome = AttemptOutcome::Refused;
        bool attempted = true;
        switch (current) {
        case CredentialSource::Explicit: source.PresentLogin(*given); break;
        case CredentialSource::KerberosCcache: source.PresentLogin(std::nullopt); break;
        case CredentialSource::SavedLogin: {
            std::optional<Login> saved = findSaved(server);
            if (saved)
                source.PresentLogin(std::move(saved));
            else
                attempted = false;
            break;
        }
        // An empty Login forces anonymous; nullopt would let the source choose for itself.
        case CredentialSource::Anonymous: source.PresentLogin(Login{}); break;
        }
        if (attempted) {
            result.listing = EnumerateShares(source, server, receive, limit, levels);
            result.presented = true;
            outcome = OutcomeOf(result.listing);
        }
        next = NextSource(sources, current, outcome);
    }
    // A presented login lasts for later calls, so the source is put back to its own choice.
    source.PresentLogin(std::nullopt);
    return result;
}
