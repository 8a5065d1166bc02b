// SPDX-License-Identifier: GPL-3.0-or-later
// Picture output over values no display gives: depth products that wrap
// around 16 bits. The product of two 16-bit numbers overflows int; clang's
// undefined-behaviour sanitizer (the fuzz build, corpus file
// regress-depth-product-overflow) reports it, g++ narrows the product first.
#include "output/PackedDib.h"

#include <gtest/gtest.h>

TEST(HostileOutput, DepthProductWrapsAtSixteenBits)
{
    struct Case {
        std::uint16_t planes, bits;
        bool force24;
        std::uint16_t depth;
    };
    const Case cases[] = {
        {65535, 65535, false, 1},                         // 0xFFFE0001
        {65535, 65535, true, 1},  {0x8000, 2, false, 0},  // 0x10000
        {0x4001, 32, true, 24},                           // 0x80020 wraps to 32, then forced
        {0x1001, 16, false, 16},                          // 0x10010
        {0, 65535, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DibDepth(c.planes, c.bits, c.force24), c.depth)
            << c.planes << " x " << c.bits << (c.force24 ? " forced" : "");
}

TEST(HostileOutput, WrappedDepthsMakeNoDibUnlessValid)
{
    const std::uint32_t pixels[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    SourceBitmap bitmap{2, 2, 65535, 65535, pixels, 2};  // depth 1 after the wrap
    const auto dib = MakePackedDib(bitmap, nullptr, false);
    ASSERT_TRUE(dib.has_value());
    EXPECT_EQ(ReadInfoHeader(dib->data()).biBitCount, 1);
    EXPECT_EQ(dib->size(), 40u + 8u + 8u);
    bitmap.planes = 0x8000;
    bitmap.bitsPerPixel = 2;  // depth 0
    EXPECT_FALSE(MakePackedDib(bitmap, nullptr, false).has_value());
}
