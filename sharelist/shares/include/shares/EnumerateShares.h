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

// The most records one enumeration delivers: a server that keeps answering
// "more data" with new records is cut off there.
inline constexpr std::size_t kShareRecordLimit = 1000000;

// How an enumeration ended.
struct ShareListing {
    std::size_t records = 0;              // delivered to the receiver
    ShareCause cause = ShareCause::None;  // None: the whole list was read
    std::uint32_t status = NERR_Success;  // the last call's status
    std::string ntStatus;                 // the failed call's NT status, or empty
    bool Whole() const { return cause == ShareCause::None; }
};

// Calls `receive` once per share in the order the server gives them, at most
// `limit` times. The server text is passed to the source unchanged.
ShareListing EnumerateShares(ShareSource& source, const std::u16string& server,
                             const ShareReceiver& receive, std::size_t limit = kShareRecordLimit);

// The line shown below the rows: "No shares" for a whole list without
// records, a sentence naming the cause for a list that failed or ended early,
// and nothing for a whole list with records.
std::u16string ShareListingText(const ShareListing& listing);

// The local computer's name as the platform gives one: the host name,
// upper-cased, whole; empty on failure.
std::u16string QueryComputerName(ShareSource& source);
