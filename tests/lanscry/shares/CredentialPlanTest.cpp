// SPDX-License-Identifier: GPL-3.0-or-later
// The order of the credential sources: which comes first, which comes after
// each outcome, each at most once, a given login alone.

#include "shares/CredentialPlan.h"
#include "AvailableSourcesFor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using CS = CredentialSource;
using AO = AttemptOutcome;

// Runs the plan with every attempt ending in `outcomes[i]` (the last one
// repeated), and returns the sources it presented.
std::vector<CS> Walk(const AvailableSources& available, const std::vector<AO>& outcomes)
{
    std::vector<CS> tried;
    std::optional<CS> next = FirstSource(available);
    while (next && tried.size() < 10) {
        tried.push_back(*next);
        const AO outcome = outcomes[std::min(tried.size() - 1, outcomes.size() - 1)];
        next = NextSource(available, *next, outcome);
    }
    return tried;
}

}  // namespace

TEST(CredentialPlan, SourcesTriedInOrderAfterRefusals)
{
    struct Case {
        const char* what;
        AvailableSources available;
        std::vector<AO> outcomes;
        std::vector<CS> tried;
    };
    const Case cases[] = {
        {"everything refused",
         Sources(false, true, true, true),
         {AO::Refused},
         {CS::KerberosCcache, CS::SavedLogin, CS::Anonymous}},
        {"no ticket",
         Sources(false, false, true, true),
         {AO::Refused},
         {CS::SavedLogin, CS::Anonymous}},
        {"no service",
         Sources(false, true, false, true),
         {AO::Refused},
         {CS::KerberosCcache, CS::Anonymous}},
        {"only anonymous", Sources(false, false, false, true), {AO::Refused}, {CS::Anonymous}},
        {"nothing at all", Sources(false, false, false, false), {AO::Refused}, {}},
        {"ticket listed", Sources(false, true, true, true), {AO::Listed}, {CS::KerberosCcache}},
        {"ticket refused, saved login listed",
         Sources(false, true, true, true),
         {AO::Refused, AO::Listed},
         {CS::KerberosCcache, CS::SavedLogin}},
        {"no answer ends it: another login will not help",
         Sources(false, true, true, true),
         {AO::Failed},
         {CS::KerberosCcache}},
        {"refused, then no answer",
         Sources(false, true, true, true),
         {AO::Refused, AO::Failed},
         {CS::KerberosCcache, CS::SavedLogin}},
        {"Kerberos required: the ticket alone",
         Sources(false, true, false, false),
         {AO::Refused},
         {CS::KerberosCcache}},
        {"given login alone, though everything else is there",
         Sources(true, true, true, true),
         {AO::Refused},
         {CS::Explicit}},
        {"given login listed", Sources(true, false, false, false), {AO::Listed}, {CS::Explicit}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Walk(c.available, c.outcomes), c.tried) << c.what;
}

TEST(CredentialPlan, NextSourceNeverGoesBackOrRepeats)
{
    // From every source, under every availability, the next one lies later
    // in the order, and none follows a given login.
    const std::vector<CS> order = {CS::KerberosCcache, CS::SavedLogin, CS::Anonymous};
    for (int bits = 0; bits < 16; ++bits) {
        const AvailableSources available =
            Sources(bits & 1, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0);
        EXPECT_FALSE(NextSource(available, CS::Explicit, AO::Refused)) << bits;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::optional<CS> next = NextSource(available, order[i], AO::Refused);
            if (!next)
                continue;
            EXPECT_FALSE(available.explicitLogin) << bits;
            const auto at = std::find(order.begin(), order.end(), *next) - order.begin();
            EXPECT_GT(at, (long)i) << bits;
        }
    }
}

TEST(CredentialPlan, SourceTexts)
{
    EXPECT_STREQ(CredentialSourceText(CS::Explicit), "given login");
    EXPECT_STREQ(CredentialSourceText(CS::KerberosCcache), "Kerberos credential cache");
    EXPECT_STREQ(CredentialSourceText(CS::SavedLogin), "saved login");
    EXPECT_STREQ(CredentialSourceText(CS::Anonymous), "anonymous");
}
