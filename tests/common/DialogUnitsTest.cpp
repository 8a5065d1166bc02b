// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog-unit conversion against hand-computed pixel values.
#include "common/DialogUnits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks whole rectangles through a parameterised suite, one named row at a time, and the
// single-axis functions directly. The expected pixels are literals, so the conversion is never
// compared with itself. Horizontal values scale by base width / 4, vertical ones by base height /
// 8.
struct RectCase {
    const char* name;
    DialogRect dlu;
    DialogBaseUnits units;
    DialogRect px;
};

class DialogUnits : public testing::TestWithParam<RectCase> {};

TEST_P(DialogUnits, ConvertsEdgesSeparately)
{
    const RectCase& c = GetParam();
    // OkAt6x13 shows why the edges matter: bottom 24 * 13 / 8 = 39 less top 16 gives height 23,
    // while 14 * 13 / 8 alone gives 22.
    EXPECT_EQ(DialogUnitsToPixels(c.dlu, c.units), c.px);
}

INSTANTIATE_TEST_SUITE_P(
    Rects, DialogUnits,
    testing::Values(
        // 6 x 13 base units: x * 6 / 4, y * 13 / 8, truncated.
        RectCase{"IconAt6x13", {10, 10, 20, 20}, {6, 13}, {15, 16, 30, 32}},
        RectCase{"LinkAt6x13", {40, 35, 125, 8}, {6, 13}, {60, 56, 187, 13}},
        RectCase{"OkAt6x13", {175, 10, 30, 14}, {6, 13}, {262, 16, 45, 23}},
        // Width comes from the right edge, not from w alone: 1 * 7 / 4 = 1,
        // but (1 + 1) * 7 / 4 - 1 = 2.
        RectCase{"RightEdgeRounding", {1, 1, 1, 1}, {7, 15}, {1, 1, 2, 2}},
        RectCase{"Empty", {0, 0, 0, 0}, {8, 16}, {0, 0, 0, 0}},
        RectCase{"Box212x52At8x16", {0, 0, 212, 52}, {8, 16}, {0, 0, 424, 104}}),
    [](const testing::TestParamInfo<RectCase>& info) { return std::string(info.param.name); });

TEST(DialogUnitsAxes, TruncateTowardsZero)
{
    const DialogBaseUnits units{5, 11};
    EXPECT_EQ(DialogUnitsToPixelsX(3, units), 3);  // 15 / 4
    EXPECT_EQ(DialogUnitsToPixelsY(3, units), 4);  // 33 / 8
    EXPECT_EQ(DialogUnitsToPixelsX(212, units), 265);
    EXPECT_EQ(DialogUnitsToPixelsY(57, units), 78);  // 627 / 8
    // Compiles only while the function stays constexpr.
    static_assert(DialogUnitsToPixelsX(4, {6, 13}) == 6);
}

}  // namespace
