// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/ShareItem.h"

#include <cstdio>

std::u16string ShareTypeText(std::uint32_t shareType)
{
    switch (shareType) {
    case STYPE_DISKTREE:
    case STYPE_DISKTREE | STYPE_SPECIAL: return u"Disk Drive";
    case STYPE_PRINTQ:
    case STYPE_PRINTQ | STYPE_SPECIAL: return u"Print Queue";
    case STYPE_DEVICE:
    case STYPE_DEVICE | STYPE_SPECIAL: return u"Communication Device";
    case STYPE_IPC:
    case STYPE_IPC | STYPE_SPECIAL: return u"Interprocess Communication";
    default: return u"Unknown";
    }
}

int ShareImageIndex(std::uint32_t shareType)
{
    const std::uint32_t kind = shareType & ~STYPE_SPECIAL;
    if (kind > STYPE_IPC)
        return 8;  // also every code with bits 2..30 set
    return (int)(kind * 2 + ((shareType & STYPE_SPECIAL) ? 1 : 0));
}

std::u16string UsersText(std::uint32_t currentUses)
{
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", (int)(std::int32_t)currentUses);
    return std::u16string(digits, digits + (n > 0 ? n : 0));
}

std::u16string UsersCellText(const ShareItem& item)
{
    return item.level >= 2 ? UsersText(item.currentUses) : std::u16string();
}
