// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Enumeration of a machine's shares into ShareItem records, and the local
// computer's name. The receiver is never told of a failure: it gets fewer
// records, or none; why the enumeration ended comes back beside them.

#include "shares/ShareItem.h"
#include "shares/ShareSource.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Takes ownership of each record handed to it.
using ShareReceiver = std::function<void(std::unique_ptr<ShareItem>)>;
// Sees each record in the source's buffer, before it is released.
using ShareInfoVisitor = std::function<void(const ShareInfo2&)>;

// Which information levels an enumeration asks for. Auto asks for level 2
// and, when the machine refuses level 2 to this caller (the listing call
// itself denied access) or the client failed on its level-2 answer, for
// level 1 once, before any record was delivered.
enum class ShareLevels { Auto, Level2, Level1 };

// The most records one enumeration delivers: a server that keeps answering
// "more data" with new records is cut off there.
inline constexpr std::size_t kShareRecordLimit = 1000000;

// How an enumeration ended.
struct ShareListing {
    std::size_t records = 0;              // delivered to the receiver
    ShareCause cause = ShareCause::None;  // None: the whole list was read
    std::uint32_t status = NERR_Success;  // the last call's status
    std::string ntStatus;                 // the failed call's NT status, or empty
    std::string detail;                   // ShareFailure::detail of the failed call
    bool refusedByCall = false;           // ShareFailure::refusedByCall of the failed call
    std::uint32_t level = 2;              // the level of the last attempt
    // Why Auto went on at level 1: AccessDenied (level 2 refused to this
    // caller) or ClientFailed; None when it did not.
    ShareCause levelOneBecause = ShareCause::None;
    bool Whole() const { return cause == ShareCause::None; }
};

// Calls `visit` once per record at the source's current level, in the
// order the server gives them, at most `limit` times. The server text is
// passed to the source unchanged.
ShareListing EnumerateShareInfos(ShareSource& source, const std::u16string& server,
                                 const ShareInfoVisitor& visit,
                                 std::size_t limit = kShareRecordLimit);

// Calls `receive` once per share in the order the server gives them, at most
// `limit` times. The server text is passed to the source unchanged.
// A server text that names a port other than 445 is not listed: the cause
// is PortNotSupported, and the source is not called. The source is left at
// level 2.
ShareListing EnumerateShares(ShareSource& source, const std::u16string& server,
                             const ShareReceiver& receive, std::size_t limit = kShareRecordLimit,
                             ShareLevels levels = ShareLevels::Auto);

// Whether the machine refused the caller before a record came: no record,
// and a cause that IsRefusal names (access denied, a refused logon, a login
// required, NTLM refused). This is what "refused" means everywhere: the next
// login may be tried, lanscry-list exits with kExitRefused, the dialog
// points to Connect As. A refusal after records is a partial list.
bool WasRefused(const ShareListing& listing);

// Whether Auto goes on at level 1 after a level-2 attempt that ended so.
bool FallsBackToLevel1(const ShareListing& level2);

// The line shown below the rows: "No shares" for a whole list without
// records, a sentence naming the cause for a list that failed or ended early,
// a sentence saying why users and paths are missing for a list that Auto
// read at level 1, and nothing for a whole list with records.
std::u16string ShareListingText(const ShareListing& listing);

// The local computer's name as the platform gives one: the host name,
// upper-cased, whole; empty on failure.
std::u16string QueryComputerName(ShareSource& source);
