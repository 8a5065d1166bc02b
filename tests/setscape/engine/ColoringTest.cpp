// SPDX-License-Identifier: GPL-3.0-or-later
// The colouring modes: every mode's grid against the tests' own
// implementation of docs/renderer.md, through the literal path and the fast
// path on every instruction set, with and without threads and shortcuts;
// the colours a high limit keeps; the per-pixel functions a deep-zoom
// renderer calls; the modes' names.

#include "engine/Coloring.h"
#include "ColoringReference.h"
#include "FastGridFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using fastgrid::Fast;
using fastgrid::kTargets;

// Serves both as a view's half-width and as an orbit value. NaN fails each ordered comparison, so
// it takes the branches that ordinary numbers do not reach.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The pairing is written out by name, so the two enums need not share an order or numeric values.
struct ModePair {
    ColoringMode engine;
    reference::Mode reference;
};
// Three tests walk this table, so a new mode needs a row here as well as a branch in the
// reference; without the row those tests pass without covering it.
const ModePair kModes[] = {
    {ColoringMode::Linear, reference::Mode::Linear},
    {ColoringMode::Smooth, reference::Mode::Smooth},
    {ColoringMode::Fire, reference::Mode::Fire},
    {ColoringMode::Ocean, reference::Mode::Ocean},
    {ColoringMode::Rainbow, reference::Mode::Rainbow},
    {ColoringMode::InOut, reference::Mode::InOut},
};

// The grid is square: size is both the row length and the row count, and FirstDifference relies on
// it to turn an index into a pixel.
struct ViewCase {
    const char* name;
    std::int32_t size;
    double scale, cx, cy;
    std::int32_t maxIter;
};

// Rows are stored one after another from the top, so with size 200 index 405 is pixel (5, 2). The
// loop is bounded by want, so got must hold at least as many entries.
std::string FirstDifference(const std::vector<std::uint32_t>& want,
                            const std::vector<std::uint32_t>& got, std::int32_t size)
{
    for (std::size_t i = 0; i < want.size(); ++i)
        if (want[i] != got[i])
            return "pixel (" + std::to_string(i % size) + ", " + std::to_string(i / size) +
                   "): want " + std::to_string(want[i]) + ", got " + std::to_string(got[i]);
    // Also the answer when the two vectors differ only in that got is longer, because the callers'
    // == compares lengths too.
    return "none";
}

// Takes its argument by value, so the caller's expected grid stays in Colorref form while the copy
// is converted pixel by pixel.
std::vector<std::uint32_t> ToArgb(std::vector<std::uint32_t> px)
{
    for (std::uint32_t& p : px)
        p = reference::Stored(p, PixelLayout::Argb32);
    return px;
}

// Holds no state of its own. Each view is a separate test, so a failed ASSERT ends that view and
// the others still run.
class ColoredGrid : public testing::TestWithParam<ViewCase> {};

// One set of reference orbits per view, coloured in every mode and compared
// with every path that renders.
TEST_P(ColoredGrid, EveryModeEqualsItsDefinitionOnEveryPath)
{
    const ViewCase& c = GetParam();
    GridRequest r = fastgrid::Request(c.size, c.scale, c.cx, c.cy, c.maxIter);
    // An orbit does not depend on the colouring, so it is computed once here and reused while the
    // loop below changes nothing in r but its coloring.
    const auto orbits = reference::Orbits(r);
    // hardware_concurrency may return 0 when the number is unknown; the lower bound of 2 keeps the
    // second run of each pair asking for more than one thread.
    const int hw = (int)std::max(2u, std::thread::hardware_concurrency());
    for (const ModePair& mode : kModes) {
        SCOPED_TRACE(std::string(ColoringName(mode.engine)));
        r.coloring = mode.engine;
        const auto want = reference::Colored(r, orbits, mode.reference);
        // Colored leaves the top byte zero, so a pixel that the renderer never writes keeps 0xDE
        // there and cannot match by chance.
        std::vector<std::uint32_t> literal(want.size(), 0xDEADBEEF);
        RenderGridLiteral(r, WholeGrid(r, literal.data()));
        ASSERT_TRUE(literal == want) << "literal path: " << FirstDifference(want, literal, c.size);
        // A target that this machine cannot run is passed over silently, so a green run covers
        // only the instruction sets present.
        for (GridTarget t : kTargets) {
            if (!GridTargetSupported(t))
                continue;
            for (int threads : {1, hw}) {
                SCOPED_TRACE(std::string(GridTargetName(t)) + ", threads " +
                             std::to_string(threads));
                GridOptions o;
                o.target = t;
                o.threads = threads;
                // Only target and threads are set; cycleCheck and rowCopies keep their defaults
                // here and are switched off in the run after this loop.
                const auto got = Fast(r, PixelLayout::Colorref, o);
                ASSERT_TRUE(got == want) << FirstDifference(want, got, c.size);
            }
            SCOPED_TRACE(std::string(GridTargetName(t)) + ", no shortcuts");
            // The same expected grid applies with both shortcuts off: they may save work but must
            // not change a pixel.
            GridOptions plain;
            plain.target = t;
            plain.cycleCheck = false;
            plain.rowCopies = false;
            const auto got = Fast(r, PixelLayout::Colorref, plain);
            ASSERT_TRUE(got == want) << FirstDifference(want, got, c.size);
        }
        // The expected colours are converted, not computed again, so a failure here after the runs
        // above have passed points to the layout or the default options.
        const auto argb = ToArgb(want);
        const auto got = Fast(r, PixelLayout::Argb32, GridOptions{});
        ASSERT_TRUE(got == argb) << "picture layout: " << FirstDifference(argb, got, c.size);
    }
}

// Views with a table of count colours (limit + 1 up to the pixels) and
// without one (the kernels store counts, a second pass colours them), the
// mirrored rows of the full view, NaN and infinite inputs, orbits whose
// extra iterations overflow, and the limits that fill the band at once.
INSTANTIATE_TEST_SUITE_P(Views, ColoredGrid,
                         testing::Values(ViewCase{"full_200", 200, 2.0, 0.0, 0.0, 200},
                                         ViewCase{"full_32767", 96, 2.0, 0.0, 0.0, 32767},
                                         ViewCase{"odd_129", 129, 2.0, -0.5, 0.0, 1000},
                                         ViewCase{"deep_boundary", 96, 1e-9, -0.743643887037151,
                                                  0.131825904205330, 6000},
                                         ViewCase{"seahorse", 97, 0.01, -0.745, 0.11, 3000},
                                         ViewCase{"seahorse_table", 300, 0.01, -0.745, 0.11, 3000},
                                         ViewCase{"scale_zero_outside", 64, 0.0, 0.3, 0.5, 5000},
                                         ViewCase{"scale_nan", 64, kNaN, 0.0, 0.0, 50},
                                         ViewCase{"scale_inf", 64, kInf, 0.0, 0.0, 50},
                                         ViewCase{"huge_scale", 64, 1e300, 0.0, 0.0, 50},
                                         ViewCase{"far_out", 64, 1e150, 3e150, 0.0, 50},
                                         ViewCase{"limit_zero", 64, 2.0, 0.0, 0.0, 0},
                                         ViewCase{"limit_one", 64, 2.0, 0.0, 0.0, 1},
                                         ViewCase{"limit_two", 64, 2.0, 0.0, 0.0, 2},
                                         ViewCase{"limit_negative", 64, 2.0, 0.0, 0.0, -3}),
                         [](const testing::TestParamInfo<ViewCase>& info) {
                             // googletest builds the test's name from this, so each view name must
                             // be unique and use only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// A high limit washes Linear out; every other mode keeps the structure.
TEST(ColoringStructure, TheFullViewAtTheHighestLimitKeepsItsColours)
{
    GridRequest r =
        GridRequestFrom(engine_test::View(1024, 2.0, 0.0, 0.0, 32767, 0x00400040, 0x00C0C0C0));
    // The cast comes before the product, so the multiplication is done in size_t. The one buffer
    // serves every mode in turn.
    std::vector<std::uint32_t> px((std::size_t)r.size * r.size);
    for (const ModePair& mode : kModes) {
        r.coloring = mode.engine;
        RenderGrid(r, WholeGrid(r, px.data()));
        const std::size_t distinct = std::set<std::uint32_t>(px.begin(), px.end()).size();
        // With these colours green falls by 192 over 32767 counts, about one step per 171, so by
        // the definition counts 0 to 170 all share the outside colour. The 55 is exact for this
        // view, size and colour pair and changes with them; the other modes have only a lower
        // bound.
        if (mode.engine == ColoringMode::Linear)
            EXPECT_EQ(distinct, 55u) << "Linear";
        else
            EXPECT_GE(distinct, 200u) << ColoringName(mode.engine);
    }
}

// The functions a deep-zoom renderer calls per pixel, with 64-bit counts
// and limits far beyond 32767, against the definitions.
TEST(ColoringPerPixel, CountsAndLimitsOfAnySizeFollowTheDefinition)
{
    // In the palette modes 199 of 200 is the last escaped count, while 200 and 201 both take the
    // inside colour. Count 256 puts Rainbow at exactly 1, where the palette wraps to its first
    // key. 2^33 does not fit in 32 bits.
    struct Case {
        std::int64_t k, limit;
    } cases[] = {{0, 1},
                 {1, 200},
                 {199, 200},
                 {200, 200},
                 {201, 200},
                 {255, 32767},
                 {256, 32767},
                 {32766, 32767},
                 {40000, 1000000},
                 {(std::int64_t)1 << 33, (std::int64_t)1 << 34},
                 {(std::int64_t)1 << 34, (std::int64_t)1 << 34},
                 {5, 0}};
    // The inside colour has a non-zero top byte, which must not reach the result: a pixel at the
    // limit is 0x123456.
    const std::uint32_t in = 0x7F123456, out = 0x00ABCDEF;
    for (const ModePair& mode : kModes) {
        // A mode whose colour needs more than the count has no value in CountColor; Smooth is
        // handled by the random points below.
        if (!ColorsByCountOnly(mode.engine))
            continue;
        for (const Case& c : cases) {
            EXPECT_EQ(ColorOfCount(mode.engine, c.k, c.limit, in, out),
                      reference::CountColor(mode.reference, c.k, c.limit, in, out))
                << ColoringName(mode.engine) << " k " << c.k << " limit " << c.limit;
        }
    }
    // Smooth: the value from the escape state, then its colour.
    std::mt19937_64 rng(3);
    // The generator's seed is fixed, so a failing point comes up again on the next run. The range
    // holds points inside the set as well as outside, which exercises both the limit and the
    // escape.
    std::uniform_real_distribution<double> plane(-2.2, 1.0);
    for (int i = 0; i < 2000; ++i) {
        const double cr = plane(rng), ci = plane(rng) * 0.8;
        const EscapeState e = EscapeOrbit(cr, ci, 100000);
        const double nu = SmoothEscapeValue(e.k, e.zr, e.zi, cr, ci);
        const double want = reference::Smooth(e.k, e.zr, e.zi, cr, ci);
        // A point that reached the limit has no escape state, so its smooth value is not compared.
        // For the rest the bytes must agree, which is stricter than ==.
        if (e.k < 100000) {
            ASSERT_EQ(std::memcmp(&nu, &want, sizeof nu), 0) << "c (" << cr << ", " << ci << ")";
        }
        const std::uint32_t color = e.k < 100000
                                        ? reference::Escaped(reference::Mode::Smooth, want, in, out)
                                        : in & 0xFFFFFF;
        // At the limit nu is still passed in, and the inside colour must come out whatever it
        // holds.
        ASSERT_EQ(ColorOfPixel(ColoringMode::Smooth, e.k, 100000, nu, in, out), color);
    }
}

// From z_{k+1} the smooth value is the one from z_k, bit for bit; where
// z_{k+1} cannot stand for z_k (its |z|^2 not finite, k > 1) there is none.
TEST(ColoringPerPixel, TheValueAfterTheEscapeIsTheValueAtIt)
{
    const double inf = std::numeric_limits<double>::infinity();
    // At k = 1 the escaped z is c itself, so the value can be found even when |z|^2 overflows or
    // is NaN; the reference then gives k, here 1. At k = 2 with z = 1e160 the next z is infinite
    // and nothing leads back, so known is false.
    struct Case {
        std::int64_t k;
        double zr, zi, cr, ci;
        bool known;
    } cases[] = {{3, 2.5, 0.1, -0.7, 0.2, true},
                 {40, -1.9, 1.2, 0.3, 0.01, true},
                 {1, 3.0, -4.0, 3.0, -4.0, true},
                 {1, 1e200, 0.0, 1e200, 0.0, true},
                 {1, 1e160, 1e150, 1e160, 1e150, true},
                 {2, 1e160, 0.0, 0.5, 0.0, false},
                 {7, inf, 0.0, 0.1, 0.0, false},
                 {1, kNaN, 0.0, kNaN, 0.0, true},
                 {(std::int64_t)1 << 40, 2.0, 2.0, -0.1, 0.2, true}};
    for (const Case& c : cases) {
        // The order of operations is that of the reference's ExtraIterations. Regrouping the terms
        // could round differently and break the bitwise comparison below.
        const double a = c.zr * c.zr, b = c.zi * c.zi;
        const double zr1 = (a - b) + c.cr, zi1 = ((c.zr * 2.0) * c.zi) + c.ci;
        const std::optional<double> got = SmoothEscapeValueAfter(c.k, zr1, zi1, c.cr, c.ci);
        // Whether a value exists is checked first, since the comparison below dereferences the
        // optional.
        ASSERT_EQ(got.has_value(), c.known) << "k " << c.k << " z (" << c.zr << ", " << c.zi << ")";
        if (!got)
            continue;
        const double want = reference::Smooth(c.k, c.zr, c.zi, c.cr, c.ci);
        EXPECT_EQ(std::memcmp(&*got, &want, sizeof want), 0)
            << "k " << c.k << ": " << *got << " for " << want;
    }
}

// Linear through ColorOfPixel is ShadeForCount wherever the latter applies.
TEST(ColoringPerPixel, LinearIsTheRampOfEveryCount)
{
    // Limits of 0 and below leave a single count, 0, so their table has one entry; a limit of 200
    // gives 201, because the count equal to the limit has a colour too.
    struct Case {
        std::int32_t limit;
        COLORREF in, out;
    } cases[] = {{200, 0x00400040, 0x00C0C0C0},
                 {200, 0x7F123456, 0x00ABCDEF},
                 {1, 0x00FFFFFF, 0},
                 {32767, 0x00010203, 0x00FFFEFD},
                 {0, 0x7F123456, 0x00ABCDEF},
                 {-7, 0x00102030, 0x00302010}};
    for (const Case& c : cases) {
        const ColorSteps steps = ComputeColorSteps(c.in, c.out, c.limit);
        const auto table = CountColorTable(ColoringMode::Linear, c.limit, c.in, c.out);
        // Must stop the test on failure, because the loop indexes the table up to the limit.
        ASSERT_EQ(table.size(), (std::size_t)std::max(c.limit, 0) + 1);
        for (std::int32_t k = 0; k <= std::max(c.limit, 0); ++k) {
            // The expected value comes from the engine's own ramp, so this test shows that three
            // engine routes agree; agreement with the definition is tested above.
            const COLORREF want = ShadeForCount(k, steps, c.out);
            // The 0.0 stands in the place of the smooth value, which Linear has no use for.
            ASSERT_EQ(ColorOfPixel(ColoringMode::Linear, k, c.limit, 0.0, c.in, c.out), want)
                << "limit " << c.limit << " k " << k;
            ASSERT_EQ(table[(std::size_t)k], want) << "limit " << c.limit << " k " << k;
        }
    }
}

TEST(ColoringNames, EachModeHasOneNameAndNothingElseIsAMode)
{
    std::set<std::string_view> names;
    // Looking up in both directions ties each name to its mode, and the set shrinks below the
    // table's size if two rows share a name.
    for (const ColoringInfo& info : kColorings) {
        EXPECT_EQ(ColoringFromName(info.name), info.mode);
        EXPECT_EQ(ColoringName(info.mode), info.name);
        names.insert(info.name);
    }
    EXPECT_EQ(names.size(), kColorings.size());
    EXPECT_EQ(kColorings.front().mode, ColoringMode::Linear);
    // Names match exactly: a capital, a space at either end, a hyphen or an extra character makes
    // the text unknown, as does an empty one.
    for (std::string_view bad : {"", "Linear", "SMOOTH", " fire", "ocean ", "in-out", "smooth2"})
        EXPECT_FALSE(ColoringFromName(bad)) << "'" << bad << "'";
}

}  // namespace
