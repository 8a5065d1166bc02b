// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a share source tells of its most recent call, for tools that report
// why an enumeration ended early.

#include "shares/ShareCause.h"
#include "shares/ShareCredentials.h"

#include <cstdint>
#include <string>

// The outcome of the most recent NetShareEnum call, for tools that report
// why an enumeration ended early (EnumerateShares itself stays silent).
struct ShareCallStatus {
    std::uint32_t status = 0;  // 0 success, 234 more data, anything else a failure
    std::string reason;        // libnetapi's text for a failure, else empty
    // Why it failed (None on success), and the NT status that libnetapi
    // wrote for it, if any. The rest of libnetapi's output is not kept.
    ShareCause cause = ShareCause::None;
    std::string ntStatus;
    bool refusedByCall = false;  // ShareFailure::refusedByCall
    std::uint32_t level = 2;     // the information level asked for
    // What the call presented: a wanted Kerberos cache that cannot be read
    // counts as none, and the call goes anonymous.
    ShareCredentials credentials = ShareCredentials::Anonymous;
    bool called = false;  // false until the first call
};
