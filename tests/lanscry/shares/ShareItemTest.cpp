// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/ShareItem.h"

#include <gtest/gtest.h>

// Pins how a share's type code becomes a label and an image index, and how its user count becomes
// text. The codes 0 to 3 take image 2 * code, plus one if the top bit is set, so 0x80000003 gives
// 7; any other code tested is "Unknown" with image 8.
TEST(ShareItem, TypeTextAndImageForEveryKindOfCode)
{
    struct Case {
        std::uint32_t type;
        std::u16string text;
        int image;
    };
    const Case cases[] = {
        {0, u"Disk Drive", 0},
        {0x80000000u, u"Disk Drive", 1},
        {1, u"Print Queue", 2},
        {0x80000001u, u"Print Queue", 3},
        {2, u"Communication Device", 4},
        {0x80000002u, u"Communication Device", 5},
        {3, u"Interprocess Communication", 6},
        {0x80000003u, u"Interprocess Communication", 7},
        // Everything else, also codes whose low bits name a kind.
        {4, u"Unknown", 8},
        {0x80000004u, u"Unknown", 8},
        {0x40000000u, u"Unknown", 8},
        {0x40000003u, u"Unknown", 8},
        {0xC0000000u, u"Unknown", 8},
        {0xC0000001u, u"Unknown", 8},
        {0x00010000u, u"Unknown", 8},
        {0x7FFFFFFFu, u"Unknown", 8},
        {0xFFFFFFFFu, u"Unknown", 8},
    };
    for (const Case& c : cases) {
        // In hex, as the table writes the codes, so a failing case is easy to find.
        SCOPED_TRACE(testing::Message() << std::hex << c.type);
        EXPECT_EQ(ShareTypeText(c.type), c.text);
        EXPECT_EQ(ShareImageIndex(c.type), c.image);
    }
}

TEST(ShareItem, UsersTextIsTheSigned32BitCount)
{
    // From 2^31 on the count wraps to negative: 4294967295 - 2^32 is -1.
    const std::pair<std::uint32_t, std::u16string> cases[] = {
        {0, u"0"},
        {1, u"1"},
        {12, u"12"},
        {2147483647u, u"2147483647"},
        {2147483648u, u"-2147483648"},
        {4294967295u, u"-1"},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(UsersText(count), text) << count;
}
