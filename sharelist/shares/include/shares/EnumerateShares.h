#pragma once
// Enumeration of a machine's shares into ShareItem records, and the local
// computer's name. Failures are silent: fewer records, or an empty name.

#include "shares/ShareItem.h"
#include "shares/ShareSource.h"

#include <functional>
#include <memory>
#include <string>

// Takes ownership of each record handed to it.
using ShareReceiver = std::function<void(std::unique_ptr<ShareItem>)>;

// Calls `receive` once per share in the order the server gives them. The
// server text is passed to the source unchanged.
void EnumerateShares(ShareSource& source, const std::u16string& server,
                     const ShareReceiver& receive);

// The local computer's name as the platform gives one: the host name,
// upper-cased, whole; empty on failure.
std::u16string QueryComputerName(ShareSource& source);
