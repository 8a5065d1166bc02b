// SPDX-License-Identifier: GPL-3.0-or-later
// Rectangular grids, W x H: the frame of the rectangle as its arithmetic is
// written for users (h = min(W, H) / 2 truncated, P = h / s,
// L = cx - (s * ((W / 2) / h)), T = (s * ((H / 2) / h)) + cy), worked out
// here apart from the engine; the literal path and the fast path at every
// target and thread count give exactly its pixels, in whole grids and in
// bands with the count of rows done; equal edges give the square's frame
// bit for bit whatever the region.

#include "FastGridFixtures.h"
#include "LiteralReference.h"
#include "engine/Grid.h"
#include "testsupport/RenderViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

struct Frame {
    double P, L, T;
};

// The rectangle's frame, one IEEE operation at a time in the grouping of
// the documentation.
Frame DocumentedFrame(std::int32_t w, std::int32_t h, double s, double cx, double cy)
{
    const double half = (double)(std::min(w, h) / 2);
    const double P = half / s;
    const double L = cx - (s * ((double)(w / 2) / half));
    const double T = (s * ((double)(h / 2) / half)) + cy;
    return {P, L, T};
}

struct RectCase {
    const char* name;
    std::int32_t width, height;
    double scale, cx, cy;
    std::int32_t maxIter;
    bool mirrored;  // centred on the real axis: the fast path must copy rows
};

const RectCase kCases[] = {
    {"1920x1080 about the axis", 1920, 1080, 1.25, -0.6, 0.0, 150, true},
    {"1080x1920 off the axis", 1080, 1920, 0.4, -0.5, 0.35, 200, false},
    {"17x31", 17, 31, 1.5, -0.5, 0.0, 100, true},
    {"31x17", 31, 17, 1.5, -0.5, 0.25, 100, false},
    {"16x16", 16, 16, 2.0, 0.0, 0.0, 60, true},
    {"17x16385, a tall strip", 17, 16385, 0.02, -0.7436, 0.1318, 120, false},
    {"16385x17, a wide strip", 16385, 17, 0.02, -0.7436, 0.1318, 120, false},
    {"333x97, short segments of a high limit", 333, 97, 0.01, -0.7436, 0.1318, 1500, false},
};

GridRequest RequestOf(const RectCase& c)
{
    return GridRequestFrom(engine_test::View(400, c.scale, c.cx, c.cy, c.maxIter), c.width,
                           c.height);
}

// The counts of the documented frame, row by row from the top.
std::vector<std::int32_t> DocumentedCounts(const RectCase& c)
{
    const Frame f = DocumentedFrame(c.width, c.height, c.scale, c.cx, c.cy);
    std::vector<std::int32_t> k;
    k.reserve((std::size_t)c.width * (std::size_t)c.height);
    for (std::int32_t y = 0; y < c.height; ++y) {
        const double ci = f.T - ((double)y / f.P);
        for (std::int32_t x = 0; x < c.width; ++x)
            k.push_back(reference::Count(((double)x / f.P) + f.L, ci, c.maxIter));
    }
    return k;
}

// The first pixel that differs, as "x,y".
std::string FirstDifference(const std::vector<std::uint32_t>& want,
                            const std::vector<std::uint32_t>& got, std::int32_t width)
{
    if (want.size() != got.size())
        return "sizes differ";
    for (std::size_t i = 0; i < want.size(); ++i)
        if (want[i] != got[i])
            return "first difference at " + std::to_string(i % (std::size_t)width) + "," +
                   std::to_string(i / (std::size_t)width);
    return "no difference";
}

std::vector<std::uint32_t> Whole(const GridRequest& r, PixelLayout layout, const GridOptions* o)
{
    std::vector<std::uint32_t> px((std::size_t)r.width * (std::size_t)r.height, 0xDEADBEEF);
    if (o)
        RenderGrid(r, WholeGrid(r, px.data(), layout), *o);
    else
        RenderGridLiteral(r, WholeGrid(r, px.data(), layout));
    return px;
}

TEST(RectangleGrid, EveryPathGivesThePixelsOfTheDocumentedFrame)
{
    for (const RectCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const GridRequest r = RequestOf(c);
        ASSERT_EQ(GridWidth(r), c.width);
        ASSERT_EQ(GridHeight(r), c.height);
        const std::vector<std::int32_t> counts = DocumentedCounts(c);
        const auto want = reference::Pixels(r, counts, PixelLayout::Colorref);
        const auto argb = reference::Pixels(r, counts, PixelLayout::Argb32);
        ASSERT_TRUE(Whole(r, PixelLayout::Colorref, nullptr) == want)
            << "literal path: "
            << FirstDifference(want, Whole(r, PixelLayout::Colorref, nullptr), c.width);
        for (GridTarget target : fastgrid::kTargets) {
            if (!GridTargetSupported(target))
                continue;
            for (std::int32_t threads : {1, 3, 0}) {
                SCOPED_TRACE(testing::Message()
                             << GridTargetName(target) << ", threads " << threads);
                GridStats stats;
                GridOptions o;
                o.target = target;
                o.threads = threads;
                o.stats = &stats;
                const PixelLayout layout =
                    threads == 3 ? PixelLayout::Argb32 : PixelLayout::Colorref;
                const auto got = Whole(r, layout, &o);
                const auto& expected = threads == 3 ? argb : want;
                ASSERT_TRUE(got == expected) << FirstDifference(expected, got, c.width);
                if (c.mirrored) {
                    EXPECT_GT(stats.copiedRows, 0) << "the rows below the axis were computed";
                }
            }
        }
    }
}

// Bands of a rectangle, as setscape-render draws them: each band's pixels
// are the documented frame's rows, and its count of rows done ends at its
// rows.
TEST(RectangleGrid, BandsAndTheirProgressCoverTheRows)
{
    const RectCase& c = kCases[0];
    const GridRequest r = RequestOf(c);
    const auto want = reference::Pixels(r, DocumentedCounts(c), PixelLayout::Argb32);
    const struct {
        std::int32_t firstRow, rowCount;
    } bands[] = {{0, 400}, {400, 141}, {541, 538}, {1079, 1}};
    for (const auto& b : bands) {
        for (std::int32_t threads : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "rows " << b.firstRow << " + " << b.rowCount
                                            << ", threads " << threads);
            std::vector<std::uint32_t> px((std::size_t)c.width * (std::size_t)b.rowCount,
                                          0xDEADBEEF);
            std::atomic<std::int32_t> rows{-7};
            GridOptions o;
            o.threads = threads;
            o.rowsDone = &rows;
            RenderGrid(r, {px.data(), c.width, PixelLayout::Argb32, b.firstRow, b.rowCount}, o);
            EXPECT_EQ(rows.load(), b.rowCount);
            const auto from = want.begin() + (std::ptrdiff_t)b.firstRow * c.width;
            const std::vector<std::uint32_t> slice(from, from + (std::ptrdiff_t)px.size());
            ASSERT_TRUE(px == slice) << FirstDifference(slice, px, c.width);
        }
    }
}

std::uint64_t Bits(double x)
{
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// The frame a rectangle gets: the documented one for unequal edges, and for
// equal edges the viewer's square of that size, bit for bit, including the
// scales that no arithmetic shortcut may assume away.
TEST(RectangleGrid, FrameIsTheDocumentedOneAndTheSquaresForEqualEdges)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double scales[] = {2.0, 0.3, -0.7, 0.0, -0.0, 4.9e-324, 1e308, inf, -inf, nan, -nan};
    const std::int32_t edges[][2] = {{1920, 1080}, {1080, 1920}, {17, 31}, {31, 17}, {16, 17},
                                     {400, 400},   {17, 17},     {16, 16}, {1, 1},   {0, 0}};
    for (const double s : scales) {
        for (const auto& e : edges) {
            SCOPED_TRACE(testing::Message() << e[0] << "x" << e[1] << ", scale " << s);
            const RenderState st = engine_test::View(e[0], s, -0.75, 0.125, 100);
            const FrameValues got = GridRequestFrom(st, e[0], e[1]).frame;
            FrameValues want;
            if (e[0] == e[1]) {
                want = GridRequestFrom(st).frame;
            } else {
                const Frame f = DocumentedFrame(e[0], e[1], s, -0.75, 0.125);
                want = {f.P, f.L, f.T};
            }
            EXPECT_EQ(Bits(got.P), Bits(want.P));
            EXPECT_EQ(Bits(got.L), Bits(want.L));
            EXPECT_EQ(Bits(got.T), Bits(want.T));
        }
    }
}

// The region's half-width spans the shorter edge: the rows of a wide
// picture are those of the square of its height, the columns of a tall one
// those of the square of its width.
TEST(RectangleGrid, ShorterEdgeShowsTheRegionsHalfWidth)
{
    const RenderState wide = engine_test::View(1080, 0.3, -0.75, 0.125, 100);
    const FrameValues a = GridRequestFrom(wide, 1920, 1080).frame;
    const FrameValues sa = GridRequestFrom(wide).frame;
    EXPECT_EQ(Bits(a.P), Bits(sa.P));
    EXPECT_EQ(Bits(a.T), Bits(sa.T));
    EXPECT_LT(a.L, sa.L - 0.2) << "the wide picture shows more to the left";

    const RenderState tall = engine_test::View(1081, 0.3, -0.75, 0.125, 100);
    const FrameValues b = GridRequestFrom(tall, 1081, 1920).frame;
    const FrameValues sb = GridRequestFrom(tall).frame;
    EXPECT_EQ(Bits(b.P), Bits(sb.P));
    EXPECT_EQ(Bits(b.L), Bits(sb.L));
    EXPECT_GT(b.T, sb.T + 0.2) << "the tall picture shows more above";
}

}  // namespace
