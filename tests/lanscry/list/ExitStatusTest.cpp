// SPDX-License-Identifier: GPL-3.0-or-later
// lanscry-list's exit status for each way a listing ends.
#include "ExitStatus.h"
#include "testsupport/RefusalCases.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Status 3 exactly when the machine refused the caller before a record.
TEST(ExitStatusFor, RefusedExactlyWhenTheMachineRefusedBeforeARecord)
{
    for (const RefusalCase& c : RefusalCases()) {
        ShareListing listing;
        listing.cause = c.cause;
        listing.records = c.records;
        // Comparing two truth values checks both directions: a refused case must give this status,
        // and a case that is not refused must not.
        EXPECT_EQ(ExitStatusFor(listing) == kExitRefused, c.refused) << c.Name();
    }
}

TEST(ExitStatusFor, EveryWayAListingEnds)
{
    // The record count matters as much as the cause. AccessDenied gives kExitRefused with 0
    // records but kExitPartial with 3, since something was listed by then. TooManyShares is
    // partial even with 0 records, and None is a success even for an empty list.
    const struct {
        ShareCause cause;
        std::size_t records;
        int status;
    } cases[] = {
        {ShareCause::None, 0, 0},
        {ShareCause::None, 3, 0},
        {ShareCause::AccessDenied, 0, kExitRefused},
        {ShareCause::LogonFailure, 0, kExitRefused},
        {ShareCause::LoginRequired, 0, kExitRefused},
        {ShareCause::NtlmRefused, 0, kExitRefused},
        {ShareCause::AccessDenied, 3, kExitPartial},  // records, then the refusal
        {ShareCause::ConnectionCut, 3, kExitPartial},
        {ShareCause::TooManyShares, 0, kExitPartial},
        {ShareCause::ClientNotStarted, 0, kExitNotStarted},
        {ShareCause::ClientExited, 0, kExitNotStarted},
        {ShareCause::ClientFailed, 0, kExitClientFailed},
        {ShareCause::PortNotSupported, 0, kExitUsage},
        {ShareCause::NameNotFound, 0, kExitUnreachable},
        {ShareCause::ConnectionRefused, 0, kExitUnreachable},
        {ShareCause::NoAnswer, 0, kExitUnreachable},
        {ShareCause::Smb1Only, 0, kExitUnreachable},
        {ShareCause::Unknown, 0, kExitUnreachable},
    };
    for (const auto& c : cases) {
        ShareListing listing;
        listing.cause = c.cause;
        listing.records = c.records;
        EXPECT_EQ(ExitStatusFor(listing), c.status)
            << "cause " << int(c.cause) << ", " << c.records << " records";
    }
}

TEST(CombinedExitStatus, AllSomeOrTheFirst)
{
    // Success and failure together give kExitSomeMachines in either order, whatever the failure
    // was. When no machine succeeded, the first status stands: kExitRefused before
    // kExitUnreachable gives kExitRefused. An empty list counts as success.
    const struct {
        std::vector<int> statuses;
        int combined;
    } cases[] = {
        {{}, 0},
        {{0, 0}, 0},
        {{0, kExitRefused}, kExitSomeMachines},
        {{kExitUnreachable, 0}, kExitSomeMachines},
        {{kExitRefused, kExitUnreachable}, kExitRefused},
    };
    // The order within `statuses` is part of the input, because the last row depends on which
    // failure comes first.
    for (const auto& c : cases)
        EXPECT_EQ(CombinedExitStatus(c.statuses), c.combined);
}

}  // namespace
