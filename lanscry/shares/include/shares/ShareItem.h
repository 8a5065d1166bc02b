// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One share of a machine, as the list shows it. Texts are UTF-16, copied in
// full from what the server sent.

#include <cstdint>
#include <string>

struct ShareItem {
    std::u16string shareName;
    std::u16string sharePath;
    std::u16string shareComment;
    std::uint32_t shareType = 0;
    std::uint32_t currentUses = 0;
    // The information level the share was listed at: 2, or 1 where the
    // machine gave only the name, type and comment (no path, no users
    // count: both stay empty and the count sorts as 0).
    std::uint32_t level = 2;
};

// The type codes the list recognises; bit 31 marks a special share.
inline constexpr std::uint32_t STYPE_DISKTREE = 0;
inline constexpr std::uint32_t STYPE_PRINTQ = 1;
inline constexpr std::uint32_t STYPE_DEVICE = 2;
inline constexpr std::uint32_t STYPE_IPC = 3;
inline constexpr std::uint32_t STYPE_SPECIAL = 0x80000000u;

// "Disk Drive", "Print Queue", "Communication Device",
// "Interprocess Communication" for the eight recognised codes, else "Unknown".
std::u16string ShareTypeText(std::uint32_t shareType);
// 0..7 for the eight recognised codes (twice the kind, plus 1 if special), else 8.
int ShareImageIndex(std::uint32_t shareType);
// currentUses as "%d" of its signed 32-bit value.
std::u16string UsersText(std::uint32_t currentUses);
// What the Users column shows for a record: UsersText of its count, or
// nothing for a record listed at level 1, which has no count.
std::u16string UsersCellText(const ShareItem& item);
