// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/CompareShares.h"

#include <cstdint>

namespace {

char16_t FoldAsciiUpper(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? (char16_t)(c - u'A' + u'a') : c;
}

int CompareUnsigned(std::uint32_t a, std::uint32_t b)
{
    return a > b ? 1 : (a == b ? 0 : -1);
}

}  // namespace

int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t ca = FoldAsciiUpper(a[i]);
        const char16_t cb = FoldAsciiUpper(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

int CompareShares(const ShareItem& a, const ShareItem& b, int sortColumn, bool ascending)
{
    int result = 0;
    switch (sortColumn) {
    case kNameColumn: result = CompareNoCase(a.shareName, b.shareName); break;
    case kTypeColumn: result = CompareUnsigned(a.shareType, b.shareType); break;
    case kUsersColumn: result = CompareUnsigned(a.currentUses, b.currentUses); break;
    case kPathColumn: result = CompareNoCase(a.sharePath, b.sharePath); break;
    case kCommentColumn: result = CompareNoCase(a.shareComment, b.shareComment); break;
    default: result = 0; break;
    }
    return ascending ? result : -result;
}
