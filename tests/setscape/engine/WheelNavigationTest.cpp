// SPDX-License-Identifier: GPL-3.0-or-later
// Wheel notches as navigation: a notch zooms by the Zoom Rate about the point
// drawn under the pointer, by the operations the viewer's guide writes down,
// to the last bit; that point stays under its pixel; small deltas add up to
// notches.
#include "engine/EscapeTime.h"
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

// The notch as the guide writes it, one IEEE double operation at a time, with
// s the half-width, (cx, cy) the centre, h half the Window Size, z the Zoom
// Rate and (x, y) the pixel.
void ReferenceNotch(RenderState& st, WheelNotch notch, std::int32_t x, std::int32_t y)
{
    if (st.m_noPicture) {
        st.m_scale = 2.0;
        st.m_centerX = 0.0;
        st.m_centerY = 0.0;
        return;
    }
    const double s = st.m_scale, cx = st.m_centerX, cy = st.m_centerY;
    const double h = (double)st.m_halfSize, z = (double)st.m_zoomRate;
    const double X = (double)x, Y = (double)y;
    const double P = h / s;
    const double left = cx - s;
    const double re = X / P + left;
    const double top = s + cy;
    const double im = top - Y / P;
    const double s2 = notch == WheelNotch::Away ? s / z : z * s;
    const double Q = h / s2;
    const double a = re - X / Q;
    st.m_centerX = a + s2;
    const double b = im + Y / Q;
    st.m_centerY = b - s2;
    st.m_scale = s2;
}

constexpr WheelNotch kBothWays[] = {WheelNotch::Away, WheelNotch::Toward};

TEST(WheelNavigation, NotchesFollowTheWrittenArithmetic)
{
    struct Start {
        const char* name;
        bool noPicture;
        std::int32_t size, zoomRate;
        double scale, cx, cy;
    } starts[] = {
        {"before the first picture", true, 400, 3, 0.3, 0.1, -0.2},
        {"full view, default rate", false, 400, 3, 2.0, 0.0, 0.0},
        {"zoomed, odd size, rate 7", false, 129, 7, 0.0123, -0.7431, 0.1318},
        {"deep, rate 3", false, 1024, 3, 3.1e-11, -0.743643887037151, 0.131825904205330},
        {"zoom rate 1", false, 400, 1, 0.37, 0.3, -0.61},
        {"zoom rate 0", false, 400, 0, 2.0, 0.0, 0.0},
        {"zoom rate 0, zoomed", false, 256, 0, 0.01, -1.25, 0.02},
        {"negative zoom rate", false, 400, -2, 1.5, 0.25, 0.5},
        {"negative scale", false, 400, 3, -0.75, 0.1, 0.2},
        {"largest rate", false, 1000, 50, 1e-5, 0.2501, 1e-7},
        {"NaN scale", false, 256, 3, std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0},
    };
    const std::int32_t pixels[][2] = {{0, 0}, {300, 100}, {123, 321}, {399, 399}, {1, 2}, {64, 64}};
    for (const Start& s : starts) {
        RenderState st = engine_test::Positioned(s.size, s.scale, s.cx, s.cy);
        st.m_noPicture = s.noPicture;
        st.m_zoomRate = s.zoomRate;
        for (const auto& p : pixels)
            for (const WheelNotch notch : kBothWays) {
                SCOPED_TRACE(testing::Message()
                             << s.name << " at " << p[0] << "," << p[1]
                             << (notch == WheelNotch::Away ? " away" : " toward"));
                RenderState byWheel = st, byReference = st, byClick = st;
                ApplyWheelNotch(byWheel, notch, p[0], p[1]);
                ReferenceNotch(byReference, notch, p[0], p[1]);
                ExpectSameState(byWheel, byReference);
                // The scale is the one the matching release gives.
                ApplyClick(byClick,
                           notch == WheelNotch::Away ? MouseButton::Left : MouseButton::Right, p[0],
                           p[1]);
                EXPECT_EQ(Bits(byWheel.m_scale), Bits(byClick.m_scale));
            }
    }
}

// Cases whose every value is exact in binary, worked out by hand: zooming by
// z about (1, 1) from the centre (0, 0) moves the centre to (1 - 1/z, 1 - 1/z)
// in, (1 - z, 1 - z) out.
TEST(WheelNavigation, WorkedExamplesFromTheFullView)
{
    struct Case {
        std::int32_t zoomRate;
        WheelNotch notch;
        double scale, center;
    } cases[] = {
        {2, WheelNotch::Away, 1.0, 0.5},  {2, WheelNotch::Toward, 4.0, -1.0},
        {4, WheelNotch::Away, 0.5, 0.75}, {4, WheelNotch::Toward, 8.0, -3.0},
        {1, WheelNotch::Away, 2.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.zoomRate << " "
                                        << (c.notch == WheelNotch::Away ? "away" : "toward"));
        RenderState st;
        st.m_noPicture = false;
        st.m_zoomRate = c.zoomRate;
        ApplyWheelNotch(st, c.notch, 300, 100);  // the point (1, 1) of the full view
        EXPECT_EQ(st.m_scale, c.scale);
        EXPECT_EQ(st.m_centerX, c.center);
        EXPECT_EQ(st.m_centerY, c.center);
    }
}

// The point the renderer draws at pixel (x, y) before a notch there is drawn
// at (x, y) after it, to within half a pixel of the new picture, for every
// rate and view whose new pixel a double can still tell from its neighbour.
TEST(WheelNavigation, ThePointUnderThePointerStaysUnderIt)
{
    struct View {
        const char* name;
        std::int32_t size;
        double scale, cx, cy;
    } views[] = {
        {"full view", 400, 2.0, 0.0, 0.0},
        {"smallest picture", 128, 2.0, 0.0, 0.0},
        {"odd size, zoomed", 129, 0.0123, -0.7431, 0.1318},
        {"largest picture, off centre", 1024, 0.25, -1.75, -0.03},
        {"deep, seahorse valley", 1024, 3.1e-11, -0.743643887037151, 0.131825904205330},
        {"deep, near the needle", 400, 4.0e-11, -1.7548776662466927, 1.0e-13},
        {"deep, about the origin", 512, 1e-200, 3e-201, -7e-201},
        {"zoomed far out", 400, 1e6, 12345.0, -54321.0},
    };
    const std::int32_t rates[] = {1, 2, 3, 7, 50, -2, -3};
    const double fractions[][2] = {{0, 0}, {1, 1}, {0.5, 0.5}, {0.75, 0.25}, {0.013, 0.91}, {1, 0}};
    for (const View& v : views)
        for (const std::int32_t rate : rates)
            for (const auto& f : fractions)
                for (const WheelNotch notch : kBothWays) {
                    const std::int32_t last = v.size - 1;
                    const std::int32_t x = (std::int32_t)(f[0] * last),
                                       y = (std::int32_t)(f[1] * last);
                    SCOPED_TRACE(testing::Message()
                                 << v.name << ", rate " << rate << " at " << x << "," << y
                                 << (notch == WheelNotch::Away ? " away" : " toward"));
                    RenderState st = engine_test::Positioned(v.size, v.scale, v.cx, v.cy);
                    st.m_noPicture = false;
                    st.m_zoomRate = rate;
                    const FrameValues before =
                        ComputeFrameValues(st.m_halfSize, st.m_scale, st.m_centerX, st.m_centerY);
                    ApplyWheelNotch(st, notch, x, y);
                    const FrameValues after =
                        ComputeFrameValues(st.m_halfSize, st.m_scale, st.m_centerX, st.m_centerY);
                    const long double halfPixel =
                        0.5L * std::fabs((long double)st.m_scale) / st.m_halfSize;
                    EXPECT_LE(std::fabs((long double)ColumnReal(x, after) - ColumnReal(x, before)),
                              halfPixel);
                    EXPECT_LE(
                        std::fabs((long double)RowImaginary(y, after) - RowImaginary(y, before)),
                        halfPixel);
                }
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
