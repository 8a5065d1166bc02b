// SPDX-License-Identifier: GPL-3.0-or-later
// The physical size of a copied picture and the density that carries it.
#include "output/ClipboardSize.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ClipboardSize, TenthsOfAMillimetreTruncate)
{
    // The size is pixels * 254 / dpi, as an inch is 254 tenths of a millimetre: 400 * 254 / 96 =
    // 1058.33, cut to 1058. The product for the last row no longer fits in 32 bits.
    struct Case {
        std::int32_t pixels, dpi, tenths;
    } cases[] = {
        {400, 96, 1058},   // 1058.33
        {401, 96, 1060},   // 1060.98
        {1024, 96, 2709},  // 2709.33
        {128, 96, 338},    // 338.67
        {400, 120, 846},   // 846.67
        {400, 254, 400},
        {96, 96, 254},
        {0, 96, 0},
        {400, 0, 0},
        {400, -96, 0},                // no density: no size
        {-400, 96, -1058},            // toward zero, not down
        {0x7FFFFFFF, 1, 0x7FFFFFFF},  // clamped, not wrapped
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhysicalSizeTenthsMm(c.pixels, c.dpi), c.tenths) << c.pixels << " at " << c.dpi;
}

TEST(ClipboardSize, DensityIsTheNearestWholeDotsPerMetre)
{
    EXPECT_EQ(DotsPerMeterFor(400, 1058), 3781);   // 3780.72
    EXPECT_EQ(DotsPerMeterFor(1024, 2709), 3780);  // 3780.07
    EXPECT_EQ(DotsPerMeterFor(400, 846), 4728);    // 4728.13
    EXPECT_EQ(DotsPerMeterFor(0, 1058), 0);
    EXPECT_EQ(DotsPerMeterFor(400, 0), 0);
    for (std::int32_t dpi : {72, 96, 120, 144, 192})
        for (std::int32_t px : {128, 129, 400, 401, 777, 1024, 16384}) {
            const std::int32_t tenths = PhysicalSizeTenthsMm(px, dpi);
            // A metre has 10,000 tenths of a millimetre, hence 400 * 10000 / 1058 = 3780.72. An
            // error of at most 0.5 is what rounding to the nearest whole number allows. The
            // smallest size here, 128 pixels at 192 dpi, is 169 tenths, so the divisor is never
            // zero.
            const double exact = px * 10000.0 / tenths;
            EXPECT_LE(std::fabs(exact - DotsPerMeterFor(px, tenths)), 0.5) << px << " at " << dpi;
        }
}

}  // namespace
