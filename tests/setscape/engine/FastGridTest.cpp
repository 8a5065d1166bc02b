// SPDX-License-Identifier: GPL-3.0-or-later
// The fast path against the literal algorithm: whole grids, every
// instruction set this processor runs, with and without threads, and the
// exact shortcuts shown to be taken where they apply.

#include "FastGridFixtures.h"
#include "LiteralReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using fastgrid::Fast;
using fastgrid::kTargets;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct ViewCase {
    const char* name;
    std::int32_t size;
    double scale, cx, cy;
    std::int32_t maxIter;
};

GridRequest Request(const ViewCase& c)
{
    return fastgrid::Request(c.size, c.scale, c.cx, c.cy, c.maxIter);
}

// The tests' own literal algorithm.
std::vector<std::uint32_t> Literal(const GridRequest& r, PixelLayout layout)
{
    return reference::Pixels(r, reference::Counts(r), layout);
}

// The engine's literal algorithm.
std::vector<std::uint32_t> EngineLiteral(const GridRequest& r)
{
    std::vector<std::uint32_t> px((std::size_t)r.size * r.size, 0xDEADBEEF);
    RenderGridLiteral(r, WholeGrid(r, px.data()));
    return px;
}

// The first differing pixel, for a readable failure.
std::string FirstDifference(const std::vector<std::uint32_t>& want,
                            const std::vector<std::uint32_t>& got, std::int32_t size)
{
    for (std::size_t i = 0; i < want.size(); ++i)
        if (want[i] != got[i])
            return "pixel (" + std::to_string(i % size) + ", " + std::to_string(i / size) +
                   "): literal " + std::to_string(want[i]) + ", fast " + std::to_string(got[i]);
    return "none";
}

class FastGrid : public testing::TestWithParam<ViewCase> {};

// One literal grid per view, shared by every target and option set.
TEST_P(FastGrid, EveryTargetEqualsTheLiteralAlgorithm)
{
    const ViewCase& c = GetParam();
    const GridRequest r = Request(c);
    const auto counts = reference::Counts(r);
    const auto want = reference::Pixels(r, counts, PixelLayout::Colorref);
    {
        const auto engine = EngineLiteral(r);
        ASSERT_TRUE(engine == want)
            << "engine's literal path: " << FirstDifference(want, engine, c.size);
    }
    const int hw = (int)std::max(2u, std::thread::hardware_concurrency());
    for (GridTarget t : kTargets) {
        if (!GridTargetSupported(t))
            continue;
        for (int threads : {1, hw}) {
            SCOPED_TRACE(std::string(GridTargetName(t)) + ", threads " + std::to_string(threads));
            GridOptions o;
            o.target = t;
            o.threads = threads;
            const auto got = Fast(r, PixelLayout::Colorref, o);
            ASSERT_TRUE(got == want) << FirstDifference(want, got, c.size);
        }
        SCOPED_TRACE(std::string(GridTargetName(t)) + ", no shortcuts");
        GridOptions plain;
        plain.target = t;
        plain.cycleCheck = false;
        plain.rowCopies = false;
        const auto got = Fast(r, PixelLayout::Colorref, plain);
        ASSERT_TRUE(got == want) << FirstDifference(want, got, c.size);
    }
    // The picture layout: the same counts, stored as opaque 0xFFRRGGBB.
    const auto argb = reference::Pixels(r, counts, PixelLayout::Argb32);
    const auto got = Fast(r, PixelLayout::Argb32, GridOptions{});
    ASSERT_TRUE(got == argb) << FirstDifference(argb, got, c.size);
}

// Large limits only at small sizes: the literal grids of this table (the
// tests' and the engine's) take a few seconds in all.
INSTANTIATE_TEST_SUITE_P(
    Views, FastGrid,
    testing::Values(
        ViewCase{"full_200", 400, 2.0, 0.0, 0.0, 200},
        ViewCase{"full_32767", 128, 2.0, 0.0, 0.0, 32767},
        ViewCase{"full_129", 129, 2.0, 0.0, 0.0, 1000},
        ViewCase{"full_1024", 1024, 2.0, 0.0, 0.0, 40},
        ViewCase{"deep_boundary", 128, 1e-9, -0.743643887037151, 0.131825904205330, 6000},
        ViewCase{"seahorse", 129, 0.01, -0.745, 0.11, 3000},
        ViewCase{"interior", 128, 0.6, -0.3, 0.1, 3000},
        ViewCase{"slow_convergence", 64, 3e-5, 0.3741400406541018, 0.19341452474638512, 4000},
        ViewCase{"scale_zero_inside", 128, 0.0, -1.0, 0.0, 5000},
        ViewCase{"scale_zero_outside", 128, 0.0, 0.3, 0.5, 5000},
        ViewCase{"scale_negative", 130, -1.5, -0.5, 0.0, 500},
        ViewCase{"scale_nan", 128, kNaN, 0.0, 0.0, 50},
        ViewCase{"scale_inf", 128, kInf, 0.0, 0.0, 50},
        ViewCase{"scale_minus_inf", 128, -kInf, 0.0, 0.0, 50},
        ViewCase{"centre_nan", 128, 2.0, kNaN, 0.0, 50},
        ViewCase{"centre_imaginary_nan", 128, 2.0, 0.0, kNaN, 50},
        ViewCase{"centre_inf", 128, 2.0, kInf, 0.0, 50},
        ViewCase{"limit_zero", 128, 2.0, 0.0, 0.0, 0}, ViewCase{"limit_one", 128, 2.0, 0.0, 0.0, 1},
        ViewCase{"limit_two", 128, 2.0, 0.0, 0.0, 2},
        ViewCase{"limit_negative", 128, 2.0, 0.0, 0.0, -3},
        ViewCase{"denormal_scale", 128, 1e-310, 0.0, 0.0, 3000},
        ViewCase{"denormal_near_minus_one", 128, 4e-320, -1.0, 0.0, 3000},
        ViewCase{"huge_scale", 128, 1e300, 0.0, 0.0, 50}),
    [](const testing::TestParamInfo<ViewCase>& i) { return std::string(i.param.name); });

TEST(FastGridShortcuts, ExactCyclesAreFoundAndGiveTheLimit)
{
    // Size 128 and scale 2 make P = 32: the grid holds c = 0 (fixed point),
    // c = -1 (period 2) and c = i (pre-period 1, period 2) exactly.
    const ViewCase c{"cycles", 128, 2.0, 0.0, 0.0, 32767};
    const GridRequest r = Request(c);
    const auto want = Literal(r, PixelLayout::Colorref);
    const COLORREF inside = reference::Shade(32767, r.steps, r.outColor);
    EXPECT_EQ(want[64 * 128 + 64], inside);  // c = 0
    EXPECT_EQ(want[64 * 128 + 32], inside);  // c = -1
    EXPECT_EQ(want[32 * 128 + 64], inside);  // c = i
    for (GridTarget t : kTargets) {
        if (!GridTargetSupported(t))
            continue;
        SCOPED_TRACE(GridTargetName(t));
        GridStats stats;
        const GridOptions o = fastgrid::KernelOnly(t, &stats);
        EXPECT_TRUE(Fast(r, PixelLayout::Colorref, o) == want);
        EXPECT_GT(stats.cyclesFound, 1000) << "the interior should end by repetition";
    }
}

TEST(FastGridShortcuts, NoCycleIsClaimedForASlowlyConvergingOrbit)
{
    // Points just inside the main cardioid whose orbits approach the fixed
    // point at a rate of about 0.9999 per step: no value repeats within 4000
    // iterations, so nothing may end early, and every pixel has the limit.
    const ViewCase c{"slow", 32, 3e-5, 0.3741400406541018, 0.19341452474638512, 4000};
    const GridRequest r = Request(c);
    GridStats stats;
    GridOptions o;
    o.stats = &stats;
    const auto got = Fast(r, PixelLayout::Colorref, o);
    EXPECT_EQ(stats.cyclesFound, 0);
    for (std::uint32_t p : got)
        ASSERT_EQ(p, reference::Shade(4000, r.steps, r.outColor));
}

TEST(FastGridShortcuts, RowsAreCopiedOnlyWhenTheirImaginaryPartsMirrorBitForBit)
{
    // P = 32 makes ci = 2 - y/32 exact: rows y and 128 - y mirror each other
    // about row 64 (rows 1..63 against 65..127).
    GridStats stats;
    GridOptions o;
    o.stats = &stats;
    const GridRequest mirrored = Request({"m", 128, 2.0, 0.0, 0.0, 300});
    EXPECT_TRUE(Fast(mirrored, PixelLayout::Colorref, o) ==
                Literal(mirrored, PixelLayout::Colorref));
    EXPECT_EQ(stats.copiedRows, 63);

    // A centre 2^-20 above the axis: ci = 2^-20 +- k/32 is never the negation
    // of another row's, so nothing may be copied.
    const GridRequest shifted = Request({"s", 128, 2.0, 0.0, std::ldexp(1.0, -20), 300});
    EXPECT_TRUE(Fast(shifted, PixelLayout::Colorref, o) == Literal(shifted, PixelLayout::Colorref));
    EXPECT_EQ(stats.copiedRows, 0);

    // Scale 0: every row is the same point.
    const GridRequest point = Request({"p", 128, 0.0, -0.5, 0.25, 300});
    EXPECT_TRUE(Fast(point, PixelLayout::Colorref, o) == Literal(point, PixelLayout::Colorref));
    EXPECT_EQ(stats.copiedRows, 127);
}

TEST(FastGridOutput, BandsWithAStrideWriteOnlyTheirRows)
{
    // A band whose mirror partners lie outside it, in a buffer wider than a row.
    const GridRequest r = Request({"band", 256, 2.0, 0.0, 0.0, 500});
    const auto whole = Literal(r, PixelLayout::Argb32);
    const std::ptrdiff_t stride = 263;
    for (GridTarget t : kTargets) {
        if (!GridTargetSupported(t))
            continue;
        SCOPED_TRACE(GridTargetName(t));
        for (auto [first, count] : {std::pair{0, 256}, std::pair{100, 50}, std::pair{128, 1},
                                    std::pair{255, 1}, std::pair{3, 140}}) {
            std::vector<std::uint32_t> band((std::size_t)stride * (count + 2), 0x11111111);
            GridOutput out{band.data() + stride, stride, PixelLayout::Argb32, first, count};
            GridOptions o;
            o.target = t;
            RenderGrid(r, out, o);
            for (int x = 0; x < stride; ++x) {
                ASSERT_EQ(band[(std::size_t)x], 0x11111111u) << "wrote before the band";
                ASSERT_EQ(band[(std::size_t)(count + 1) * stride + x], 0x11111111u)
                    << "wrote after the band";
            }
            for (int row = 0; row < count; ++row) {
                const std::uint32_t* line = band.data() + (std::size_t)(row + 1) * stride;
                ASSERT_EQ(std::memcmp(line, whole.data() + (std::size_t)(first + row) * 256,
                                      256 * sizeof(std::uint32_t)),
                          0)
                    << "row " << first + row;
                for (int x = 256; x < stride; ++x)
                    ASSERT_EQ(line[x], 0x11111111u) << "wrote past the row";
            }
        }
    }
}

TEST(FastGridOutput, EmptyRequestsWriteNothing)
{
    std::uint32_t sentinel = 0x22222222;
    GridRequest r = Request({"e", 128, 2.0, 0.0, 0.0, 100});
    RenderGrid(r, GridOutput{&sentinel, 128, PixelLayout::Colorref, 5, 0});
    r.size = 0;
    RenderGrid(r, GridOutput{&sentinel, 128, PixelLayout::Colorref, 0, 1});
    EXPECT_EQ(sentinel, 0x22222222u);
}

TEST(FastGridThreads, RendersFromTwoThreadsAtOnceAreBothExact)
{
    // The helper threads serve one render at a time; a second render that
    // arrives meanwhile runs on its own thread and must be just as exact.
    const GridRequest a = Request({"a", 256, 0.01, -0.745, 0.11, 2000});
    const GridRequest b = Request({"b", 200, 2.0, 0.0, 0.0, 500});
    const auto wantA = Literal(a, PixelLayout::Colorref);
    const auto wantB = Literal(b, PixelLayout::Colorref);
    for (int round = 0; round < 5; ++round) {
        std::vector<std::uint32_t> gotA, gotB;
        std::thread other([&] { gotA = Fast(a, PixelLayout::Colorref, GridOptions{}); });
        gotB = Fast(b, PixelLayout::Colorref, GridOptions{});
        other.join();
        ASSERT_TRUE(gotA == wantA);
        ASSERT_TRUE(gotB == wantB);
    }
}

TEST(FastGridThreads, HeavyRendersUseSeveralThreadsAndSmallOnesOne)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one processor";
    GridStats stats;
    GridOptions o;
    o.stats = &stats;
    o.cycleCheck = false;
    const GridRequest heavy = Request({"h", 128, 0.6, -0.3, 0.1, 20000});
    Fast(heavy, PixelLayout::Colorref, o);
    EXPECT_GE(stats.threadsUsed, 2);
    const GridRequest tiny = Request({"t", 128, 2.0, 0.0, 0.0, 3});
    Fast(tiny, PixelLayout::Colorref, o);
    EXPECT_EQ(stats.threadsUsed, 1);
}

TEST(FastGridTargets, TheBaselineIsAlwaysThereAndAutoIsTheWidest)
{
    EXPECT_TRUE(GridTargetSupported(GridTarget::Scalar));
    EXPECT_TRUE(GridTargetSupported(GridTarget::Sse2));
    EXPECT_TRUE(GridTargetSupported(WidestGridTarget()));
    if (GridTargetSupported(GridTarget::Avx512))
        EXPECT_EQ(WidestGridTarget(), GridTarget::Avx512);
    else if (GridTargetSupported(GridTarget::Avx2))
        EXPECT_EQ(WidestGridTarget(), GridTarget::Avx2);
    else
        EXPECT_EQ(WidestGridTarget(), GridTarget::Sse2);
    // A target the processor lacks falls back to one it has instead of faulting.
    const GridRequest r = Request({"f", 128, 2.0, 0.0, 0.0, 100});
    GridOptions o;
    o.target = GridTarget::Avx512;
    EXPECT_TRUE(Fast(r, PixelLayout::Colorref, o) == Literal(r, PixelLayout::Colorref));
}

}  // namespace
