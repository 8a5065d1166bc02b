// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Navigation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// Checks how clicks and restarts move the viewed region, without rendering anything. Each test
// builds a RenderState, applies one or more clicks to that same object, and compares scale and
// centre with values worked out by hand, so a later click starts from the rounded result of an
// earlier one. Comparison is mostly by bit pattern, which makes a last-bit change in the
// arithmetic fail, tells -0 from +0, and would let equal NaNs match.
std::uint64_t Bits(double d)
{
    return std::bit_cast<std::uint64_t>(d);
}

// The full view at 400 pixels with Zoom Rate 3, after a first picture.
RenderState Drawn(std::int32_t zoomRate = 3)
{
    // The half size is stored separately from the size and must be kept at half of it. Scale and
    // centre keep their defaults, 2.0 and (0, 0).
    RenderState st;
    st.m_size = 400;
    st.m_halfSize = 200;
    st.m_zoomRate = zoomRate;
    st.m_noPicture = false;
    return st;
}

void ExpectState(const RenderState& st, double scale, double cx, double cy)
{
    EXPECT_EQ(Bits(st.m_scale), Bits(scale)) << st.m_scale;
    EXPECT_EQ(Bits(st.m_centerX), Bits(cx)) << st.m_centerX;
    EXPECT_EQ(Bits(st.m_centerY), Bits(cy)) << st.m_centerY;
}

struct ClickCase {
    MouseButton button;
    int x, y;
    double scale, cx, cy;
};

TEST(Navigation, OneClickFromTheFullView)
{
    // The offset from the middle is scaled by the old scale, with y pointing up: pixel (300, 100)
    // gives 100 / 200 * 2 = 1 in both parts. Left then divides the scale by 3, right multiplies
    // it, middle leaves it.
    const ClickCase cases[] = {
        {MouseButton::Left, 300, 100, 0.6666666666666666, 1.0, 1.0},
        {MouseButton::Right, 300, 100, 6.0, 1.0, 1.0},
        {MouseButton::Middle, 300, 100, 2.0, 1.0, 1.0},
        {MouseButton::Left, 0, 0, 0.6666666666666666, -2.0, 2.0},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.button << " at " << c.x << "," << c.y);
        RenderState st = Drawn();
        ApplyClick(st, c.button, c.x, c.y);
        ExpectState(st, c.scale, c.cx, c.cy);
    }
}

TEST(Navigation, TwoLeftClicks)
{
    RenderState st = Drawn();
    ApplyClick(st, MouseButton::Left, 300, 100);
    // The second offset uses the scale left by the first click: 1 + (123 - 200) / 200 * 2/3 =
    // 0.74333 and 1 + (200 - 321) / 200 * 2/3 = 0.59667.
    ApplyClick(st, MouseButton::Left, 123, 321);
    ExpectState(st, 0.2222222222222222, 0.7433333333333334, 0.5966666666666666);
}

TEST(Navigation, ClickMappingDiffersFromThePixelMappingInTheLastBit)
{
    RenderState st = Drawn();
    ApplyClick(st, MouseButton::Left, 300, 100);
    ApplyClick(st, MouseButton::Middle, 1, 200);
    // Doubles here are about 5.6e-17 apart, so these two literals, 3e-17 apart, are neighbours; an
    // EXPECT_DOUBLE_EQ could not separate them.
    EXPECT_EQ(Bits(st.m_centerX), Bits(0.33666666666666667));
    EXPECT_NE(Bits(st.m_centerX), Bits(0.3366666666666667));
}

TEST(Navigation, AnyClickBeforeTheFirstPictureGivesTheFullView)
{
    for (MouseButton b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
        RenderState st;
        st.m_scale = 0.125;
        st.m_centerX = 0.3;
        st.m_centerY = -0.7;
        ApplyClick(st, b, 17, 391);
        ExpectState(st, 2.0, 0.0, 0.0);
        EXPECT_TRUE(st.m_noPicture);  // only a render clears it
    }
}

TEST(Navigation, ZoomRateOneOnlyRecentres)
{
    RenderState st = Drawn(1);
    ApplyClick(st, MouseButton::Left, 300, 100);
    ExpectState(st, 2.0, 1.0, 1.0);
    ApplyClick(st, MouseButton::Right, 100, 300);
    ExpectState(st, 2.0, 0.0, 0.0);
}

TEST(Navigation, ZoomRateZeroFollowsIeee)
{
    RenderState in = Drawn(0);
    ApplyClick(in, MouseButton::Left, 300, 100);
    EXPECT_EQ(in.m_scale, INFINITY);
    ApplyClick(in, MouseButton::Middle, 200, 200);  // infinite scale: the centre becomes NaN
    EXPECT_TRUE(std::isnan(in.m_centerX));
    EXPECT_TRUE(std::isnan(in.m_centerY));

    RenderState out = Drawn(0);
    ApplyClick(out, MouseButton::Right, 300, 100);
    // The centre is 1, not 0, because it is computed from the scale before the zoom makes that 0.
    ExpectState(out, 0.0, 1.0, 1.0);
    ApplyClick(out, MouseButton::Left, 10, 390);  // zero scale: the centre stays, 0/0 is NaN
    EXPECT_TRUE(std::isnan(out.m_scale));
    EXPECT_EQ(Bits(out.m_centerX), Bits(1.0));
    EXPECT_EQ(Bits(out.m_centerY), Bits(1.0));

    RestartView(out);
    ExpectState(out, 2.0, 0.0, 0.0);
}

TEST(Navigation, NegativeZoomRateFlipsTheScaleAndKeepsTheClickedPoint)
{
    RenderState st = Drawn(-2);
    ApplyClick(st, MouseButton::Left, 300, 100);
    // 2 / -2 gives -1; multiplying by -2 in the right click below brings the scale back to 2.
    ExpectState(st, -1.0, 1.0, 1.0);
    // The picture is now turned: pixel (300, 100) lies at centre - (0.5, 0.5).
    ApplyClick(st, MouseButton::Middle, 300, 100);
    ExpectState(st, -1.0, 0.5, 0.5);
    ApplyClick(st, MouseButton::Right, 200, 200);
    ExpectState(st, 2.0, 0.5, 0.5);
}

TEST(Navigation, RestartKeepsEverythingButTheRegion)
{
    RenderState st = Drawn();
    st.m_maxIter = 77;
    st.m_inColor = 0x7F123456;
    st.m_zoomRate = 9;
    ApplyClick(st, MouseButton::Left, 10, 20);
    RestartView(st);
    ExpectState(st, 2.0, 0.0, 0.0);
    EXPECT_EQ(st.m_maxIter, 77);
    EXPECT_EQ(st.m_inColor, 0x7F123456u);
    EXPECT_EQ(st.m_zoomRate, 9);
    EXPECT_FALSE(st.m_noPicture);
}

}  // namespace
