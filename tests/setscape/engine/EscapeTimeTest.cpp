// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/EscapeTime.h"
#include "engine/RenderState.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Pins the arithmetic of a single pixel, stage by stage: frame values turn a pixel position into a
// point, the escape loop turns the point into a count, and per-channel colour steps turn the count
// into a colour. Expected doubles are mostly compared through their bit patterns, so a difference
// of one rounding fails, and so does a zero of the wrong sign, which == would accept. Steps and
// count must use the same limit, because a count that reaches the limit is what carries the Out
// colour to the In colour.
std::uint64_t Bits(double d)
{
    return std::bit_cast<std::uint64_t>(d);
}

constexpr COLORREF kDefaultIn = 0x00400040;
constexpr COLORREF kDefaultOut = 0x00C0C0C0;
// Asymmetric colours with high bytes set: a red/blue swap or a kept high byte shows.
constexpr COLORREF kOddIn = 0x7F123456;   // r 0x56, g 0x34, b 0x12
constexpr COLORREF kOddOut = 0x00ABCDEF;  // r 0xEF, g 0xCD, b 0xAB

TEST(ColorSteps, DefaultsGiveThePartsSteps)
{
    // Each step is (In - Out) / limit: red and blue give (0x40 - 0xC0) / 200 = -0.64, green gives
    // (0x00 - 0xC0) / 200 = -0.96.
    const ColorSteps s = ComputeColorSteps(kDefaultIn, kDefaultOut, 200);
    EXPECT_EQ(Bits(s.r), Bits(-0.64));
    EXPECT_EQ(Bits(s.g), Bits(-0.96));
    EXPECT_EQ(Bits(s.b), Bits(-0.64));
}

TEST(ColorSteps, ChannelsComeFromTheirOwnBytesAndIgnoreTheHighByte)
{
    const ColorSteps s = ComputeColorSteps(kOddIn, kOddOut, 7);
    EXPECT_EQ(Bits(s.r), Bits((double)(0x56 - 0xEF) / 7.0));
    EXPECT_EQ(Bits(s.g), Bits((double)(0x34 - 0xCD) / 7.0));
    EXPECT_EQ(Bits(s.b), Bits((double)(0x12 - 0xAB) / 7.0));
}

TEST(ColorSteps, LimitZeroFollowsIeee)
{
    // red differs upwards, green is equal, blue differs downwards
    const ColorSteps s = ComputeColorSteps(0x00104080, 0x00404010, 0);
    // Red is 112 / 0.0, green 0 / 0.0 and blue -48 / 0.0. The division has to happen in doubles,
    // since an integer division by zero is undefined.
    EXPECT_EQ(s.r, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(s.g));
    EXPECT_EQ(s.b, -std::numeric_limits<double>::infinity());
}

TEST(ColorSteps, UpdateColorStepsUsesTheState)
{
    RenderState st;
    st.m_inColor = kOddIn;
    st.m_outColor = kOddOut;
    st.m_maxIter = 3;
    UpdateColorSteps(st);
    const ColorSteps s = ComputeColorSteps(kOddIn, kOddOut, 3);
    EXPECT_EQ(Bits(st.m_stepR), Bits(s.r));
    EXPECT_EQ(Bits(st.m_stepG), Bits(s.g));
    EXPECT_EQ(Bits(st.m_stepB), Bits(s.b));
}

TEST(FrameValues, FullViewAt400)
{
    const FrameValues f = ComputeFrameValues(200, 2.0, 0.0, 0.0);
    EXPECT_EQ(Bits(f.P), Bits(100.0));
    EXPECT_EQ(Bits(f.L), Bits(-2.0));
    EXPECT_EQ(Bits(f.T), Bits(2.0));
}

TEST(FrameValues, ScaleZeroMapsEveryPixelToTheCentre)
{
    // 200 / 0.0 makes P infinite, so a finite pixel index divided by P is 0 and the point stays on
    // the centre.
    const FrameValues f = ComputeFrameValues(200, 0.0, 0.25, -0.5);
    EXPECT_TRUE(std::isinf(f.P));
    for (int p : {0, 17, 399}) {
        EXPECT_EQ(Bits(ColumnReal(p, f)), Bits(0.25));
        EXPECT_EQ(Bits(RowImaginary(p, f)), Bits(-0.5));
    }
}

struct PixelCase {
    int x, y;
    double cr, ci;
    std::int32_t k;
    COLORREF color;
};

TEST(EscapeTime, WorkedPixelsOfTheDefaultView)
{
    const FrameValues f = ComputeFrameValues(200, 2.0, 0.0, 0.0);
    const ColorSteps s = ComputeColorSteps(kDefaultIn, kDefaultOut, 200);
    const PixelCase cases[] = {
        {0, 0, -2.0, 2.0, 1, 0x00C0C0C0},       {200, 200, 0.0, 0.0, 200, 0x00400040},
        {100, 200, -1.0, 0.0, 200, 0x00400040}, {250, 200, 0.5, 0.0, 5, 0x00BDBCBD},
        {300, 100, 1.0, 1.0, 2, 0x00BFBFBF},
    };
    // Pixel (250, 200) maps to -2 + 250 / 100 = 0.5 and 2 - 200 / 100 = 0. Its orbit 0, 0.5, 0.75,
    // 1.0625, 1.63 passes five tests before 3.15 fails; five steps truncate to -3, -4 and -3,
    // which gives BD, BC, BD.
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel " << c.x << "," << c.y);
        const double cr = ColumnReal(c.x, f);
        const double ci = RowImaginary(c.y, f);
        EXPECT_EQ(Bits(cr), Bits(c.cr));
        EXPECT_EQ(Bits(ci), Bits(c.ci));
        const std::int32_t k = EscapeCount(cr, ci, 200);
        EXPECT_EQ(k, c.k);
        EXPECT_EQ(ShadeForCount(k, s, kDefaultOut), c.color);
    }
    const double cr = ColumnReal(399, f);
    const double ci = RowImaginary(399, f);
    // 3.99 has no exact double, so this point gets a tolerance instead of a bit comparison.
    EXPECT_NEAR(cr, 1.99, 1e-12);
    EXPECT_NEAR(ci, -1.99, 1e-12);
    EXPECT_EQ(EscapeCount(cr, ci, 200), 1);
    EXPECT_EQ(ShadeForCount(1, s, kDefaultOut), 0x00C0C0C0u);
}

TEST(EscapeTime, CountsAtTheLimits)
{
    // z = 0 passes the first test whatever c is, so a positive limit gives at least 1. NaN then
    // fails its comparison, and c = 2 or -2 stops at 1 because |z|^2 = 4 is not below 4.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double cr, ci;
        std::int32_t limit, k;
    } cases[] = {
        {0.0, 0.0, 0, 0},          {0.0, 0.0, -5, 0},      {5.0, 5.0, 0, 0},
        {0.0, 0.0, 1, 1},          {5.0, 5.0, 1, 1},       {5.0, 5.0, 100, 1},
        {nan, 0.0, 100, 1},        {0.0, nan, 7, 1},       {inf, 0.0, 100, 1},
        {-1.0, 0.0, 32767, 32767}, {0.0, 1.0, 1000, 1000}, {2.0, 0.0, 100, 1},
        {-2.0, 0.0, 50, 1},        {0.25, 0.0, 300, 300},  {4.9e-324, 0.0, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cr << "," << c.ci << " limit " << c.limit);
        EXPECT_EQ(EscapeCount(c.cr, c.ci, c.limit), c.k);
    }
}

TEST(EscapeTime, EscapeOnTheLastUpdateCountsAsTheLimit)
{
    // c = 1: z goes 0, 1, 2, 5: tests pass on 0 and 1, fail on |2|^2 = 4.
    EXPECT_EQ(EscapeCount(1.0, 0.0, 100), 2);
    // Limit 2 ends the loop before z = 2 is tested, so this escaping point gets the same count as
    // one that stays bounded.
    EXPECT_EQ(EscapeCount(1.0, 0.0, 2), 2);
    EXPECT_EQ(EscapeCount(1.0, 0.0, 1), 1);
}

TEST(ShadeForCount, LimitFortyNineLeavesTheInsideOneShort)
{
    const ColorSteps s = ComputeColorSteps(kDefaultIn, kDefaultOut, 49);
    // -128 / 49 is rounded, and 49 times it lands just short of -128 and truncates to -127: red
    // and blue stop at 0x41, while green still reaches 0x00.
    EXPECT_EQ(ShadeForCount(49, s, kDefaultOut), 0x00410041u);
}

TEST(ShadeForCount, NonPositiveLimitsGiveTheOutColor)
{
    // Limit 0 makes the steps minus infinity, and 0 times that is NaN, yet the Out colour is still
    // required. The last value is the smallest int32, written as a difference because 2147483648
    // does not fit an int.
    for (std::int32_t limit : {0, -1, -2147483647 - 1}) {
        const ColorSteps s = ComputeColorSteps(kOddIn, kOddOut, limit);
        const std::int32_t k = EscapeCount(0.0, 0.0, limit);
        EXPECT_EQ(k, 0);
        EXPECT_EQ(ShadeForCount(k, s, kOddOut), 0x00ABCDEFu) << limit;
    }
}

TEST(ShadeForCount, AsymmetricColoursKeepChannelsAndDropTheHighByte)
{
    const ColorSteps s = ComputeColorSteps(kOddIn, kOddOut, 10);
    EXPECT_EQ(ShadeForCount(0, s, kOddOut), 0x00ABCDEFu);
    EXPECT_EQ(ShadeForCount(10, s, kOddOut), 0x00123456u);
    // count 5: each channel halfway, truncated toward zero
    const COLORREF mid = ShadeForCount(5, s, kOddOut);
    // The red step is -153 / 10 = -15.3; five of them give -76.5, truncated to -76, so red is 239
    // - 76 = 163. Rounding down would give 162.
    EXPECT_EQ(RedOf(mid), (std::uint32_t)(0xEF + (int)(5.0 * ((double)(0x56 - 0xEF) / 10.0))));
    EXPECT_EQ(GreenOf(mid), (std::uint32_t)(0xCD + (int)(5.0 * ((double)(0x34 - 0xCD) / 10.0))));
    EXPECT_EQ(BlueOf(mid), (std::uint32_t)(0xAB + (int)(5.0 * ((double)(0x12 - 0xAB) / 10.0))));
    EXPECT_EQ(mid >> 24, 0u);
}

TEST(ShadeForCount, SumsWrapModulo256)
{
    // Out byte 250 plus trunc(3 * 4.0) = 262 -> 6; Out byte 2 minus 12 -> 246.
    const ColorSteps s{4.0, -4.0, 0.0};
    EXPECT_EQ(ShadeForCount(3, s, MakeColorref(250, 2, 9)), MakeColorref(6, 246, 9));
}

TEST(ShadeForCount, InEqualToOutIsOneColour)
{
    const ColorSteps s = ComputeColorSteps(kOddOut, kOddOut, 200);
    for (std::int32_t k : {0, 1, 100, 200})
        EXPECT_EQ(ShadeForCount(k, s, kOddOut), 0x00ABCDEFu);
}

}  // namespace
