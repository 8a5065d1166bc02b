// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/CredentialPlan.h"

#include <array>

namespace {

constexpr std::array<CredentialSource, 3> kFallbackOrder = {
    CredentialSource::KerberosCcache, CredentialSource::SavedLogin, CredentialSource::Anonymous};

bool Has(const AvailableSources& available, CredentialSource source)
{
    switch (source) {
    case CredentialSource::Explicit: return available.explicitLogin;
    case CredentialSource::KerberosCcache: return available.kerberosCcache;
    case CredentialSource::SavedLogin: return available.savedLogin;
    case CredentialSource::Anonymous: return available.anonymous;
    }
    return false;
}

// The first source in the fall-back order after position `from` (exclusive;
// -1 for the start) that is available.
std::optional<CredentialSource> FirstFrom(const AvailableSources& available, int from)
{
    for (int i = from + 1; i < (int)kFallbackOrder.size(); ++i)
        if (Has(available, kFallbackOrder[i]))
            return kFallbackOrder[i];
    return std::nullopt;
}

int PositionOf(CredentialSource source)
{
    for (int i = 0; i < (int)kFallbackOrder.size(); ++i)
        if (kFallbackOrder[i] == source)
            return i;
    return -1;
}

}  // namespace

std::optional<CredentialSource> FirstSource(const AvailableSources& available)
{
    if (available.explicitLogin)
        return CredentialSource::Explicit;
    return FirstFrom(available, -1);
}

std::optional<CredentialSource> NextSource(const AvailableSources& available,
                                           CredentialSource previous, AttemptOutcome outcome)
{
    if (outcome != AttemptOutcome::Refused || previous == CredentialSource::Explicit ||
        available.explicitLogin)
        return std::nullopt;
    return FirstFrom(available, PositionOf(previous));
}

const char* CredentialSourceText(CredentialSource source)
{
    switch (source) {
    case CredentialSource::Explicit: return "given login";
    case CredentialSource::KerberosCcache: return "Kerberos credential cache";
    case CredentialSource::SavedLogin: return "saved login";
    case CredentialSource::Anonymous: return "anonymous";
    }
    return "anonymous";
}
