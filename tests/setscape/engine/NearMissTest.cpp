// SPDX-License-Identifier: GPL-3.0-or-later
// The exact shortcuts against inputs that miss them by the least amount: rows
// whose imaginary parts are one last-bit step from a mirror image, and
// orbits that come back within one step, or equal in one part only. Neither
// may be taken for the real thing. Also the engine's shared colour and pixel
// rules against the tests' own.

#include "FastGridFixtures.h"
#include "LiteralReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using fastgrid::kTargets;
using fastgrid::Request;

std::vector<std::uint32_t> Fast(const GridRequest& r, const GridOptions& o)
{
    return fastgrid::Fast(r, PixelLayout::Colorref, o);
}

std::uint64_t MagnitudeBits(double x)
{
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u & ~(std::uint64_t(1) << 63);
}

// --- The shared colour rule -------------------------------------------------

struct ColourCase {
    const char* name;
    COLORREF in, out;
    std::int32_t limit;
};

void PrintTo(const ColourCase& c, std::ostream* os)
{
    *os << c.name;
}

class SharedColourRule : public testing::TestWithParam<ColourCase> {};

// Every count of a ramp, shaded and stored by the engine, against the rules
// written out in the tests.
TEST_P(SharedColourRule, EveryCountMatchesTheWrittenRule)
{
    const ColourCase& c = GetParam();
    const ColorSteps s = ComputeColorSteps(c.in, c.out, c.limit);
    for (std::int32_t k = 0; k <= std::max(c.limit, 0); ++k) {
        const std::uint32_t want = reference::Shade(k, s, c.out);
        ASSERT_EQ(ShadeForCount(k, s, c.out), want) << "k " << k;
        ASSERT_EQ(StoredPixel(want, PixelLayout::Colorref), want) << "k " << k;
        ASSERT_EQ(StoredPixel(want, PixelLayout::Argb32),
                  reference::Stored(want, PixelLayout::Argb32))
            << "k " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ramps, SharedColourRule,
    testing::Values(ColourCase{"defaults", 0x00400040, 0x00C0C0C0, 200},
                    ColourCase{"limit_49_one_short", 0x00400040, 0x00C0C0C0, 49},
                    ColourCase{"asymmetric_high_byte", 0x7F123456, 0x00ABCDEF, 777},
                    ColourCase{"rising_channels", 0x00FF8001, 0xFF00107F, 3},
                    ColourCase{"limit_zero_nan_and_infinite_steps", 0x00102030, 0x00102099, 0},
                    ColourCase{"limit_negative", 0x00FFFFFF, 0x00000000, -5},
                    ColourCase{"equal_colours", 0x00ABCDEF, 0x00ABCDEF, 50}),
    [](const testing::TestParamInfo<ColourCase>& i) { return std::string(i.param.name); });

TEST(SharedColourRuleSums, WrapModulo256)
{
    // Steps no render produces, but the rule is defined for them.
    const ColorSteps s{2.0, -1.0, 85.5};
    const COLORREF out = MakeColorref(250, 2, 9);
    for (std::int32_t k = 0; k < 9; ++k)
        ASSERT_EQ(ShadeForCount(k, s, out), reference::Shade(k, s, out)) << k;
}

// --- Rows one step from a mirror image --------------------------------------

struct RowView {
    const char* name;
    std::int32_t size;
    double scale, cx, cy;
};

void PrintTo(const RowView& v, std::ostream* os)
{
    *os << v.name;
}

class RowNearMiss : public testing::TestWithParam<RowView> {};

// A row is copied only from a row whose ci has the same bits up to the sign.
// These views also hold rows whose |ci| is one last-bit step from another
// row's (the division by a P that is no power of two rounds either way): the
// stats must count none of them as copies.
TEST_P(RowNearMiss, OnlyBitForBitMirrorsAreCopied)
{
    const RowView& v = GetParam();
    const GridRequest r = Request(v.size, v.scale, v.cx, v.cy, 300);
    std::vector<double> ci;
    for (std::int32_t y = 0; y < r.size; ++y)
        ci.push_back(r.frame.T - ((double)y / r.frame.P));
    std::int32_t mirrors = 0;  // rows equal up to the sign to an earlier row
    std::int32_t nearMisses = 0;
    std::int32_t lowBitOnly = 0;  // pairs that differ in the lowest bit alone
    for (std::size_t i = 0; i < ci.size(); ++i) {
        bool mirrored = false;
        for (std::size_t j = 0; j < ci.size(); ++j) {
            const double a = std::fabs(ci[i]), b = std::fabs(ci[j]);
            if (j < i && a == b)
                mirrored = true;
            if (std::nextafter(a, 4.0) == b) {
                ++nearMisses;
                if ((MagnitudeBits(a) ^ MagnitudeBits(b)) == 1)
                    ++lowBitOnly;
            }
        }
        mirrors += mirrored ? 1 : 0;
    }
    ASSERT_GT(nearMisses, 0) << "the view has no near misses";
    ASSERT_GT(lowBitOnly, 0) << "the view has no pair differing in the lowest bit";

    const auto want = reference::Pixels(r, reference::Counts(r), PixelLayout::Colorref);
    GridStats stats;
    GridOptions o;
    o.stats = &stats;
    EXPECT_TRUE(Fast(r, o) == want);
    EXPECT_EQ(stats.copiedRows, mirrors)
        << nearMisses << " near misses, " << lowBitOnly << " in the lowest bit";
}

INSTANTIATE_TEST_SUITE_P(
    Views, RowNearMiss,
    testing::Values(RowView{"default_view", 400, 2.0, 0.0, 0.0},
                    RowView{"scale_1_5", 130, 1.5, -0.5, 0.0},
                    RowView{"window_200", 200, 1.0, -0.5, 0.0},
                    // No row mirrors another exactly; two pairs miss by a step.
                    RowView{"no_exact_mirror", 128, 0.6, -0.3, 1e-16}),
    [](const testing::TestParamInfo<RowView>& i) { return std::string(i.param.name); });

// --- Orbits that come back nearly ---------------------------------------------

enum class Miss {
    OnePartEqual,   // one part equal at every step, the other never repeating
    WithinOneStep,  // both parts equal or one last-bit step apart, not both equal
};

struct OrbitCase {
    const char* name;
    double cr, ci;
    std::int32_t limit;
    Miss miss;
};

void PrintTo(const OrbitCase& c, std::ostream* os)
{
    *os << c.name;
}

bool WithinOneStep(double a, double b)
{
    return a == b || std::nextafter(a, INFINITY) == b || std::nextafter(a, -INFINITY) == b;
}

class OrbitNearMiss : public testing::TestWithParam<OrbitCase> {};

// The repetition checks compare z at a later age with z saved at an age of 64
// or more, at distances that are multiples of 64. Each orbit here comes back
// near a saved value at such a distance but never exactly, within its limit;
// no pixel of it may be ended as a cycle, and every count is the literal one.
// Scale 0 puts every pixel on the one point c.
TEST_P(OrbitNearMiss, IsNeverEndedAsACycle)
{
    const OrbitCase& c = GetParam();
    std::vector<double> zr, zi;  // z at ages 0 .. count
    {
        double r = 0.0, i = 0.0;
        for (std::int32_t k = 0; k < c.limit; ++k) {
            zr.push_back(r);
            zi.push_back(i);
            const double a = r * r, b = i * i;
            if (!(a + b < 4.0))
                break;
            const double ni = ((r * 2.0) * i) + c.ci;
            r = (a - b) + c.cr;
            i = ni;
        }
    }
    bool near = false;
    for (std::size_t m = 64; m < zr.size(); ++m) {
        for (std::size_t n = m + 64; n < zr.size(); n += 64) {
            const bool equalR = zr[n] == zr[m], equalI = zi[n] == zi[m];
            ASSERT_FALSE(equalR && equalI) << "ages " << m << " and " << n << " repeat exactly";
            if (c.miss == Miss::OnePartEqual)
                near = near || equalR != equalI;
            else
                near = near || (WithinOneStep(zr[n], zr[m]) && WithinOneStep(zi[n], zi[m]));
        }
    }
    ASSERT_TRUE(near) << "the orbit never comes back near";

    const GridRequest r = Request(16, 0.0, c.cr, c.ci, c.limit);
    ASSERT_EQ(r.frame.L, c.cr);
    ASSERT_EQ(r.frame.T, c.ci);
    const std::int32_t count = reference::Count(c.cr, c.ci, c.limit);
    const std::uint32_t want = reference::Shade(count, r.steps, r.outColor);
    for (GridTarget t : kTargets) {
        if (!GridTargetSupported(t))
            continue;
        SCOPED_TRACE(GridTargetName(t));
        GridStats stats;
        const GridOptions o = fastgrid::KernelOnly(t, &stats);
        for (std::uint32_t p : Fast(r, o))
            ASSERT_EQ(p, want) << "count " << count;
        EXPECT_EQ(stats.cyclesFound, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orbits, OrbitNearMiss,
    testing::Values(
        // Just right of the cusp at 0.25 on the real axis: zi stays +0 at every
        // step while zr creeps past 0.5 and escapes after 200 to 1000 steps.
        OrbitCase{"real_axis_0_2501", 0.2501, 0.0, 3000, Miss::OnePartEqual},
        OrbitCase{"real_axis_0_25001", 0.25001, 0.0, 3000, Miss::OnePartEqual},
        OrbitCase{"real_axis_0_2502", 0.2502, 0.0, 3000, Miss::OnePartEqual},
        // Inside the main cardioid: from age 33 (43) on the orbit cycles through
        // three values that lie within one last-bit step of each other in both
        // parts, so it returns exactly only at distances that are multiples of
        // 3, and at a multiple of 64 first at distance 192, beyond the limit.
        OrbitCase{"three_values_a", -0.091117, 0.155344, 250, Miss::WithinOneStep},
        OrbitCase{"three_values_b", -0.214134, 0.115491, 250, Miss::WithinOneStep}),
    [](const testing::TestParamInfo<OrbitCase>& i) { return std::string(i.param.name); });

}  // namespace
