// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/CompareShares.h"

#include "common/Ascii.h"

#include <cstdint>

namespace {

// Orders two shares by one column: texts through an ASCII case fold, type and users count as
// unsigned numbers. CompareShares picks the field, then turns the sign for descending order.
int CompareUnsigned(std::uint32_t a, std::uint32_t b)
{
    return a > b ? 1 : (a == b ? 0 : -1);
}

}  // namespace

int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    return AsciiCompareFold(a, b);
}

int CompareShares(const ShareItem& a, const ShareItem& b, int sortColumn, bool ascending)
{
    int result = 0;
    switch (sortColumn) {
    case kNameColumn: result = CompareNoCase(a.shareName, b.shareName); break;
    // Unsigned order puts special shares last: 0x80000000 sorts after 3.
    case kTypeColumn: result = CompareUnsigned(a.shareType, b.shareType); break;
    case kUsersColumn: result = CompareUnsigned(a.currentUses, b.currentUses); break;
    case kPathColumn: result = CompareNoCase(a.sharePath, b.sharePath); break;
    case kCommentColumn: result = CompareNoCase(a.shareComment, b.shareComment); break;
    // An unknown column makes all shares equal, in either direction.
    default: result = 0; break;
    }
    return ascending ? result : -result;
}
