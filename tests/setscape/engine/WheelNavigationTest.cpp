// SPDX-License-Identifier: GPL-3.0-or-later
// Wheel notches as navigation: a notch away from the user is a left release
// at the same pixel, toward the user a right release, to the last bit; small
// deltas add up to notches.
#include "engine/Navigation.h"

#include "testsupport/RenderViews.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

std::uint64_t Bits(double d)
{
    return std::bit_cast<std::uint64_t>(d);
}

void ExpectSameState(const RenderState& a, const RenderState& b)
{
    EXPECT_EQ(Bits(a.m_scale), Bits(b.m_scale)) << a.m_scale << " " << b.m_scale;
    EXPECT_EQ(Bits(a.m_centerX), Bits(b.m_centerX)) << a.m_centerX << " " << b.m_centerX;
    EXPECT_EQ(Bits(a.m_centerY), Bits(b.m_centerY)) << a.m_centerY << " " << b.m_centerY;
}

TEST(WheelNavigation, NotchesAreTheReleasesAtTheSamePixel)
{
    struct Start {
        const char* name;
        bool noPicture;
        std::int32_t size, zoomRate;
        double scale, cx, cy;
    } starts[] = {
        {"before the first picture", true, 400, 3, 0.3, 0.1, -0.2},
        {"full view", false, 400, 3, 2.0, 0.0, 0.0},
        {"zoomed, odd size", false, 129, 7, 0.0123, -0.7431, 0.1318},
        {"negative zoom rate", false, 400, -2, 1.5, 0.25, 0.5},
        {"zoom rate 0", false, 400, 0, 2.0, 0.0, 0.0},
        {"NaN scale", false, 256, 3, std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0},
    };
    const std::int32_t pixels[][2] = {{0, 0}, {300, 100}, {123, 321}, {399, 399}, {1, 2}};
    for (const Start& s : starts) {
        RenderState st = engine_test::Positioned(s.size, s.scale, s.cx, s.cy);
        st.m_noPicture = s.noPicture;
        st.m_zoomRate = s.zoomRate;
        for (const auto& p : pixels) {
            SCOPED_TRACE(testing::Message() << s.name << " at " << p[0] << "," << p[1]);
            const struct {
                WheelNotch notch;
                MouseButton button;
            } pairs[] = {{WheelNotch::Away, MouseButton::Left},
                         {WheelNotch::Toward, MouseButton::Right}};
            for (const auto& pair : pairs) {
                RenderState byWheel = st, byClick = st;
                ApplyWheelNotch(byWheel, pair.notch, p[0], p[1]);
                ApplyClick(byClick, pair.button, p[0], p[1]);
                ExpectSameState(byWheel, byClick);
            }
        }
    }
}

TEST(WheelNavigation, WorkedExampleFromTheFullView)
{
    RenderState st;
    st.m_noPicture = false;
    ApplyWheelNotch(st, WheelNotch::Away, 300, 100);
    EXPECT_EQ(Bits(st.m_scale), Bits(0.6666666666666666));
    EXPECT_EQ(st.m_centerX, 1.0);
    EXPECT_EQ(st.m_centerY, 1.0);
    ApplyWheelNotch(st, WheelNotch::Toward, 200, 200);
    EXPECT_EQ(Bits(st.m_scale), Bits(3.0 * 0.6666666666666666));
}

TEST(WheelNavigation, DeltasAddUpToNotches)
{
    struct Case {
        const char* name;
        std::vector<std::int32_t> deltas;
        std::vector<std::int64_t> notches;  // returned for each delta
        std::int32_t rest;
    } cases[] = {
        {"one notch each way", {120, -120}, {1, -1}, 0},
        {"touchpad eighths", {15, 15, 15, 15, 15, 15, 15, 15, 15}, {0, 0, 0, 0, 0, 0, 0, 1, 0}, 15},
        {"two notches at once", {240}, {2}, 0},
        {"a reversal takes back", {100, -90, 110}, {0, 0, 1}, 0},
        {"toward in small steps", {-50, -50, -50}, {0, 0, -1}, -30},
        {"just short", {119}, {0}, 119},
        {"horizontal only", {0, 0}, {0, 0}, 0},
        {"extreme deltas",
         {std::numeric_limits<std::int32_t>::max(), 1},
         {std::numeric_limits<std::int32_t>::max() / 120, 0},
         std::numeric_limits<std::int32_t>::max() % 120 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WheelAccumulator wheel;
        for (std::size_t i = 0; i < c.deltas.size(); ++i)
            EXPECT_EQ(wheel.Add(c.deltas[i]), c.notches[i]) << "delta " << i;
        EXPECT_EQ(wheel.Rest(), c.rest);
        wheel.Reset();
        EXPECT_EQ(wheel.Rest(), 0);
        EXPECT_EQ(wheel.Add(60), 0);
    }
}

}  // namespace
