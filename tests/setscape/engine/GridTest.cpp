// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Grid.h"

#include "testsupport/RenderViews.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using engine_test::View;

// Checks whole grids: the literal renderer is held to known pixels and then serves as the
// reference for the fast one, across sizes, scales, non-finite inputs, limits, layouts and a
// partial band. Both helpers render a request into a fresh row-major buffer of size * size pixels,
// so tests can compare two vectors directly or index them as y * size + x. Requests are built from
// a view, and carry the colour steps and Out colour used to shade a count.
std::vector<std::uint32_t> Literal(const GridRequest& r, PixelLayout layout = PixelLayout::Colorref)
{
    // The fill is a value neither layout stores: a Colorref pixel has a zero top byte and an
    // Argb32 pixel has 0xFF there, so an unwritten pixel cannot pass for a rendered one.
    std::vector<std::uint32_t> px((std::size_t)r.size * r.size, 0xDEADBEEF);
    RenderGridLiteral(r, WholeGrid(r, px.data(), layout));
    return px;
}

std::vector<std::uint32_t> Fast(const GridRequest& r, PixelLayout layout = PixelLayout::Colorref)
{
    std::vector<std::uint32_t> px((std::size_t)r.size * r.size, 0xDEADBEEF);
    RenderGrid(r, WholeGrid(r, px.data(), layout));
    return px;
}

TEST(Grid, DefaultViewHasTheWorkedPixels)
{
    // The colours are passed explicitly because the expected pixels depend on them; the view's own
    // defaults have a different In colour.
    const GridRequest r = GridRequestFrom(View(400, 2.0, 0.0, 0.0, 200, 0x00400040, 0x00C0C0C0));
    const auto px = Literal(r);
    auto at = [&](int x, int y) { return px[(std::size_t)y * 400 + x]; };
    EXPECT_EQ(at(0, 0), 0x00C0C0C0u);
    EXPECT_EQ(at(200, 200), 0x00400040u);
    EXPECT_EQ(at(100, 200), 0x00400040u);
    EXPECT_EQ(at(250, 200), 0x00BDBCBDu);
    EXPECT_EQ(at(300, 100), 0x00BFBFBFu);
    EXPECT_EQ(at(399, 399), 0x00C0C0C0u);
}

struct ViewCase {
    const char* name;
    std::int32_t size;
    double scale, cx, cy;
    std::int32_t maxIter;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ViewCase. Without it, parameters are printed as raw bytes.
void PrintTo(const ViewCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParallelGrid : public testing::TestWithParam<ViewCase> {};

TEST_P(ParallelGrid, EqualsTheLiteralAlgorithm)
{
    const ViewCase& c = GetParam();
    const GridRequest r = GridRequestFrom(View(c.size, c.scale, c.cx, c.cy, c.maxIter));
    EXPECT_EQ(Fast(r), Literal(r));
    EXPECT_EQ(Fast(r, PixelLayout::Argb32), Literal(r, PixelLayout::Argb32));
}

// NaN and infinity only enter as view inputs. The comparisons are on packed integer pixels, so NaN
// being unequal to itself does not disturb them.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(Views, ParallelGrid,
                         testing::Values(ViewCase{"full", 400, 2.0, 0.0, 0.0, 200},
                                         ViewCase{"odd_size", 129, 2.0, 0.0, 0.0, 100},
                                         ViewCase{"seahorse", 128, 0.01, -0.745, 0.11, 2000},
                                         ViewCase{"half_turn", 130, -1.5, -0.5, 0.0, 64},
                                         ViewCase{"scale_zero", 128, 0.0, -0.1, 0.2, 50},
                                         ViewCase{"scale_nan", 128, kNaN, 0.0, 0.0, 50},
                                         ViewCase{"scale_inf", 128, kInf, 0.0, 0.0, 50},
                                         ViewCase{"centre_nan", 128, 2.0, kNaN, 0.0, 50},
                                         ViewCase{"limit_zero", 128, 2.0, 0.0, 0.0, 0},
                                         ViewCase{"limit_negative", 128, 2.0, 0.0, 0.0, -3}),
                         [](const testing::TestParamInfo<ViewCase>& i) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and hold only letters, digits and underscores.
                             return std::string(i.param.name);
                         });

TEST(Grid, NonFiniteScalesGiveOneColour)
{
    const GridRequest nanView = GridRequestFrom(View(128, kNaN, 0.0, 0.0, 50));
    // With a NaN scale the points are NaN: z = 0 passes the first test, the next comparison fails,
    // and the count is 1 across the grid.
    const COLORREF k1 = ShadeForCount(1, nanView.steps, nanView.outColor);
    // ASSERT stops at the first wrong pixel; EXPECT could report up to 128 * 128 = 16384 failures.
    for (std::uint32_t c : Literal(nanView))
        ASSERT_EQ(c, k1);
    const GridRequest zeroView = GridRequestFrom(View(128, 0.0, -1.0, 0.0, 50));
    for (std::uint32_t c : Literal(zeroView))
        ASSERT_EQ(c, 0x00123456u);  // (-1, 0) never escapes: the In colour, high byte dropped
}

TEST(Grid, NegativeScaleTurnsThePictureByAHalfTurn)
{
    // Size 129 and scale 2 give P = 32, a power of two: every point is exact,
    // so the turned grid is the upright one read backwards, pixel for pixel.
    const auto up = Literal(GridRequestFrom(View(129, 2.0, 0.0, 0.0, 60)));
    const auto turned = Literal(GridRequestFrom(View(129, -2.0, 0.0, 0.0, 60)));
    for (int y = 0; y < 129; ++y)
        for (int x = 0; x < 129; ++x)
            ASSERT_EQ(turned[(std::size_t)y * 129 + x],
                      up[(std::size_t)(128 - y) * 129 + (128 - x)])
                << x << "," << y;
    // The set is not symmetric under a half turn, so this shows that the negative scale really
    // changed the picture.
    EXPECT_NE(up, turned);
}

TEST(Grid, BandsWithAStrideMatchTheWholeGrid)
{
    const GridRequest r = GridRequestFrom(View(200, 1.0, -0.5, 0.25, 150));
    const auto whole = Literal(r);
    const std::ptrdiff_t stride = 203;
    std::vector<std::uint32_t> band((std::size_t)stride * 37, 0x11111111);
    // The band covers grid rows 81 to 117, and the pointer is where row 81 goes, not row 0. The
    // stride counts pixels, leaving 203 - 200 = 3 spare ones after each row that must keep their
    // fill.
    GridOutput out{band.data(), stride, PixelLayout::Colorref, 81, 37};
    RenderGrid(r, out);
    for (int row = 0; row < 37; ++row) {
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(band[(std::size_t)row * stride + x],
                      whole[(std::size_t)(81 + row) * 200 + x]);
        for (int x = 200; x < stride; ++x)
            ASSERT_EQ(band[(std::size_t)row * stride + x], 0x11111111u) << "wrote past the row";
    }
}

TEST(Grid, Argb32LayoutIsOpaqueRgb)
{
    const GridRequest r = GridRequestFrom(View(128, 2.0, 0.0, 0.0, 20));
    const auto c = Literal(r);
    const auto a = Literal(r, PixelLayout::Argb32);
    for (std::size_t i = 0; i < c.size(); ++i)
        ASSERT_EQ(a[i], ColorrefToArgb(c[i]));
    // The loop only ties the layout to the converter, so a fixed value pins the converter itself:
    // red 0xEF moves from the low byte up to bits 16 to 23, blue 0xAB moves down, and alpha
    // becomes 0xFF.
    EXPECT_EQ(ColorrefToArgb(0x00ABCDEF), 0xFFEFCDABu);
}

}  // namespace
