// SPDX-License-Identifier: GPL-3.0-or-later
// The deep renderer's interface: bad requests, the pixel mapping against the
// exact renderer's, every kernel giving the same bits, bands against the
// whole picture, cancelling and the rows-done count, and the half-width's
// parsing.
#include "DeepViews.h"
#include "engine/EscapeTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A valid, shallow base request that tests copy and then change. The half-width 0.5 * 2^1 = 1
// around -0.75 + 0.1i is coarse enough for plain double arithmetic to follow, which the mapping
// and escape tests rely on.
DeepRequest SmallRequest()
{
    DeepRequest r;
    r.view.centreRe = "-0.75";
    r.view.centreIm = "0.1";
    r.view.halfWidth = {0.5, 1};  // 1
    r.view.limit = 200;
    r.width = r.height = 32;
    return r;
}

TEST(DeepRender, RefusesBadRequestsWithAMessage)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture anything; what they need
        // comes from the request itself.
        void (*spoil)(DeepRequest&);
    };
    const Case cases[] = {
        {"width 1", [](DeepRequest& r) { r.width = 1; }},
        {"height 0", [](DeepRequest& r) { r.height = 0; }},
        {"width 65537", [](DeepRequest& r) { r.width = 65537; }},
        {"too many pixels", [](DeepRequest& r) { r.width = r.height = 10000; }},
        {"negative limit", [](DeepRequest& r) { r.view.limit = -1; }},
        {"limit too high", [](DeepRequest& r) { r.view.limit = kDeepMaxIterations + 1; }},
        {"zero half-width",
         [](DeepRequest& r) {
             r.view.halfWidth = {0.0, 0};
         }},
        {"negative half-width",
         [](DeepRequest& r) {
             r.view.halfWidth = {-0.5, 0};
         }},
        {"NaN half-width",
         [](DeepRequest& r) {
             r.view.halfWidth = {std::nan(""), 0};
         }},
        {"half-width too deep",
         [](DeepRequest& r) {
             // Mantissa and sign are fine here; it is the exponent alone that must be refused. The
             // next case does the same at the other end, 0.5 * 2^40 = 2^39.
             r.view.halfWidth = {0.5, -2'000'000};
         }},
        {"half-width too wide",
         [](DeepRequest& r) {
             r.view.halfWidth = {0.5, 40};
         }},
        {"centre not a number", [](DeepRequest& r) { r.view.centreRe = "abc"; }},
        {"centre empty", [](DeepRequest& r) { r.view.centreIm = ""; }},
        {"centre with junk", [](DeepRequest& r) { r.view.centreIm = "0.1x"; }},
        {"centre nan", [](DeepRequest& r) { r.view.centreRe = "nan"; }},
        {"centre beyond double", [](DeepRequest& r) { r.view.centreRe = "1e400"; }},
        {"band above the picture", [](DeepRequest& r) { r.firstRow = -1; }},
        {"band below the picture", [](DeepRequest& r) { r.firstRow = r.height; }},
        {"band of no rows", [](DeepRequest& r) { r.rowCount = 0; }},
        {"band of negative rows", [](DeepRequest& r) { r.rowCount = -1; }},
        {"band past the last row",
         [](DeepRequest& r) {
             // With height 32 the band starts at row 30 and asks for rows 30, 31 and 32, while the
             // last row is 31. Both numbers are acceptable alone, so their sum has to be checked.
             r.firstRow = r.height - 2;
             r.rowCount = 3;
         }},
        {"band of too many pixels",
         [](DeepRequest& r) {
             r.width = r.height = 16384;
             r.firstRow = 1000;
             // 16384 * 4097 = 67,125,248 pixels, one row more than 2^26. The band lies inside the
             // picture, so its size is the reason to refuse it.
             r.rowCount = 4097;
         }},
        {"reference of another width",
         [](DeepRequest& r) { r.reference = MakeDeepReference(r.view, r.width + 2); }},
        {"reference of another limit",
         [](DeepRequest& r) {
             // The reference for limit 201 is itself valid, so the refusal has to come from
             // comparing it with the request. A null reference would not do: a request without one
             // renders normally, and the case would fail.
             DeepView v = r.view;
             v.limit += 1;
             r.reference = MakeDeepReference(v, r.width);
         }},
        {"reference of another centre",
         [](DeepRequest& r) {
             DeepView v = r.view;
             // The same number written differently. The request must still be refused, so a
             // reference belongs to the centre's text and not to its value.
             v.centreRe = "-0.750";
             r.reference = MakeDeepReference(v, r.width);
         }},
        {"reference of another half-width",
         [](DeepRequest& r) {
             DeepView v = r.view;
             // One less in the exponent halves the half-width, from 1 to 0.5, and leaves the
             // mantissa equal, so comparing mantissas alone would miss it.
             v.halfWidth.exponent -= 1;
             r.reference = MakeDeepReference(v, r.width);
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh request, so one spoiled field cannot hide behind another.
        DeepRequest r = SmallRequest();
        c.spoil(r);
        const DeepResult result = RenderDeep(r);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_FALSE(result.error.empty()) << c.what;
        EXPECT_TRUE(result.pixels.empty()) << c.what;
    }
    // The unspoiled request has to render, or the refusals above could all come from a fault in
    // the base request.
    const DeepResult good = RenderDeep(SmallRequest());
    EXPECT_TRUE(good.ok) << good.error;
    EXPECT_EQ(good.pixels.size(), 32u * 32u);
    // A picture too large to draw at once, a band at a time.
    DeepRequest tall = SmallRequest();
    tall.width = tall.height = 16384;
    // The whole picture has 2^28 pixels, more than the 10000 x 10000 refused above, but the band
    // has 3 * 16384 = 49,152. rowCount keeps its default, which must reach down to the last row:
    // the size check below expects 3 rows.
    tall.firstRow = 16384 - 3;
    tall.view.limit = 20;
    const DeepResult band = RenderDeep(tall);
    EXPECT_TRUE(band.ok) << band.error;
    EXPECT_EQ(band.pixels.size(), 16384u * 3u);
}

TEST(DeepRender, MakeDeepReferenceRefusesBadViewsWithAMessage)
{
    struct Case {
        const char* what;
        DeepView view;
        std::int32_t width;
    };
    const DeepView good = SmallRequest().view;
    DeepView badLimit = good, badScale = good, badCentre = good, farCentre = good;
    badLimit.limit = -1;
    badScale.halfWidth = {0.0, 0};
    badCentre.centreIm = "x";
    // The text is a well-formed number, but its size is past the largest double, about 1.8e308, so
    // parsing as a number is not enough to be accepted.
    farCentre.centreRe = "-1e400";
    for (const Case& c :
         {Case{"width 1", good, 1}, Case{"width 65537", good, 65537},
          Case{"negative limit", badLimit, 32}, Case{"zero half-width", badScale, 32},
          Case{"centre not a number", badCentre, 32},
          Case{"centre beyond double", farCentre, 32}}) {
        // Declared inside the loop so that a message left by an earlier case cannot satisfy the
        // check for this one.
        std::string error;
        EXPECT_EQ(MakeDeepReference(c.view, c.width, &error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // The error argument is optional; without it a bad view must still come back as null.
        EXPECT_EQ(MakeDeepReference(c.view, c.width), nullptr) << c.what;
    }
    std::string error;
    EXPECT_NE(MakeDeepReference(good, 32, &error), nullptr);
    EXPECT_TRUE(error.empty()) << error;
}

// For a square picture the mapping is the exact renderer's: c of pixel (x, y)
// is ColumnReal(x) + i RowImaginary(y) of the same centre and scale, up to
// the roundings of the two formulas. A rectangle keeps the scale of its width.
TEST(DeepRender, MapsPixelsAsTheExactRenderer)
{
    struct Case {
        std::int32_t width, height;
    };
    // An even and an odd square, then a wide and a tall rectangle. The odd size matters because
    // the halves are integer divisions: 33 / 2 = 16.
    for (const Case size : {Case{64, 64}, Case{33, 33}, Case{64, 20}, Case{20, 64}}) {
        DeepRequest r = SmallRequest();
        r.width = size.width;
        r.height = size.height;
        const DeepResult result = RenderDeep(r);
        ASSERT_TRUE(result.ok) << result.error;
        // Half the width, the scale 1 and the centre have to repeat SmallRequest's values by hand;
        // change them together.
        const FrameValues f = ComputeFrameValues(size.width / 2, 1.0, -0.75, 0.1);
        // The exact renderer's frame is a square with its middle at row width / 2, while the
        // picture's middle is row height / 2. The shift is that gap in units of half the width:
        // (10 - 32) / 32 = -0.6875 for 64 x 20, (32 - 10) / 10 = 2.2 for 20 x 64, and 0 for
        // squares.
        const double rowShift =
            (double)(size.height / 2 - size.width / 2) / (double)(size.width / 2);
        for (std::int32_t y = 0; y < size.height; ++y)
            for (std::int32_t x = 0; x < size.width; ++x) {
                const DeepPixel& p = result.pixels[(std::size_t)y * size.width + x];
                EXPECT_NEAR(p.cr, ColumnReal(x, f), 1e-15) << x << "," << y;
                EXPECT_NEAR(p.ci, RowImaginary(y, f) + rowShift, 1e-15) << x << "," << y;
            }
    }
}

// Checks each reported count and z two ways: z must lie on or outside radius 2, and for early
// escapes a plain double orbit run for that many steps must land on the same z.
TEST(DeepRender, EscapedPixelsReportTheFirstZOutsideRadiusTwo)
{
    DeepRequest r = SmallRequest();
    const DeepResult result = RenderDeep(r);
    ASSERT_TRUE(result.ok);
    std::int64_t escaped = 0;
    for (const DeepPixel& p : result.pixels) {
        ASSERT_GE(p.count, 0);
        ASSERT_LE(p.count, r.view.limit);
        // A count equal to the limit means that no escape was found, so its z need not be outside
        // the radius.
        if (p.count == r.view.limit)
            continue;
        EXPECT_GE(p.zr * p.zr + p.zi * p.zi, 4.0);
        if (p.count > 40)
            continue;  // later the roundings of c and of the orbit have grown
        ++escaped;
        // Iterating the pixel's c in double from 0 reaches the same z at that
        // count (the view is shallow enough for double), within rounding.
        double zr = 0.0, zi = 0.0;
        for (std::int64_t k = 0; k < p.count; ++k) {
            // The new real part waits in t because the imaginary part still needs the old zr.
            const double t = zr * zr - zi * zi + p.cr;
            zi = 2.0 * zr * zi + p.ci;
            zr = t;
        }
        // The tolerance is absolute for small values and relative for large ones: 1e-6 near zero,
        // 1.1e-5 at |zr| = 10.
        EXPECT_NEAR(p.zr, zr, 1e-6 * (1.0 + std::abs(zr)));
        EXPECT_NEAR(p.zi, zi, 1e-6 * (1.0 + std::abs(zi)));
    }
    // Guards against an empty test: over 100 of the 1024 pixels must have gone through the double
    // comparison, not merely have escaped.
    EXPECT_GT(escaped, 100);
}

// With no iterations allowed the count equals the limit at once, and z must still be the orbit's
// start, 0.
TEST(DeepRender, LimitZeroCountsNothing)
{
    DeepRequest r = SmallRequest();
    r.view.limit = 0;
    const DeepResult result = RenderDeep(r);
    ASSERT_TRUE(result.ok);
    for (const DeepPixel& p : result.pixels) {
        EXPECT_EQ(p.count, 0);
        EXPECT_EQ(p.zr, 0.0);
        EXPECT_EQ(p.zi, 0.0);
    }
}

bool SameBits(const DeepPixel& a, const DeepPixel& b)
{
    // z is compared by bytes, which tells 0.0 from -0.0 and accepts two NaNs with equal bits; ==
    // does neither. For cr and ci equal values are enough.
    return a.count == b.count && std::memcmp(&a.zr, &b.zr, sizeof a.zr) == 0 &&
           std::memcmp(&a.zi, &b.zi, sizeof a.zi) == 0 && a.cr == b.cr && a.ci == b.ci;
}

// Every kernel and any thread count give the same bits, on a view whose
// pixels rebase often.
TEST(DeepRender, EveryKernelAndThreadCountGivesTheSameBits)
{
    // Picked by position, so reordering the list in DeepViews changes what is tested. The two
    // asserts on the statistics below catch a view that does not rebase or skip.
    const DeepCase view = DeepViews()[1];  // the minibrot at 1e-50
    DeepRequest base;
    base.view.centreRe = view.centreRe;
    base.view.centreIm = view.centreIm;
    base.view.halfWidth = DeepScaleFromDecimal(1.0, view.exp10);
    base.view.limit = view.limit;
    base.width = 96;
    base.height = 80;
    // One thread of the scalar kernel is the yardstick that the other combinations are compared
    // with.
    base.target = GridTarget::Scalar;
    base.threads = 1;
    const DeepResult reference = RenderDeep(base);
    ASSERT_TRUE(reference.ok) << reference.error;
    ASSERT_GT(reference.stats.rebases, 0);
    ASSERT_GT(reference.stats.skipped, 0);  // the approximation takes part
    struct Case {
        GridTarget target;
        std::int32_t threads;
    };
    for (const Case c :
         {Case{GridTarget::Scalar, 0}, Case{GridTarget::Avx2, 1}, Case{GridTarget::Avx2, 0},
          Case{GridTarget::Avx512, 1}, Case{GridTarget::Avx512, 3}, Case{GridTarget::Auto, 0}}) {
        // A kernel this machine cannot run is passed over without failing, so full coverage
        // depends on the processor.
        if (!GridTargetSupported(c.target))
            continue;
        DeepRequest r = base;
        r.target = c.target;
        r.threads = c.threads;
        const DeepResult result = RenderDeep(r);
        ASSERT_TRUE(result.ok);
        std::int64_t differ = 0;
        // Mismatches are summed and reported once per case, instead of up to 96 * 80 = 7680
        // separate failures.
        for (std::size_t i = 0; i < result.pixels.size(); ++i)
            differ += SameBits(result.pixels[i], reference.pixels[i]) ? 0 : 1;
        EXPECT_EQ(differ, 0) << GridTargetName(c.target) << " on " << c.threads << " threads";
        // The totals must not depend on how pixels are grouped into vectors or shared among
        // threads. Equal pixels with unequal totals would mean that a kernel took another path to
        // the same result.
        EXPECT_EQ(result.stats.rebases, reference.stats.rebases) << GridTargetName(c.target);
        EXPECT_EQ(result.stats.iterations, reference.stats.iterations);
        EXPECT_EQ(result.stats.skipped, reference.stats.skipped) << GridTargetName(c.target);
    }
}

struct Band {
    std::int32_t firstRow, rowCount;
};

// Bands of `rows` rows (the last one shorter) covering `height` rows, in an
// order shuffled by `seed`.
std::vector<Band> Bands(std::int32_t height, std::int32_t rows, unsigned seed)
{
    std::vector<Band> bands;
    // For height 77 and 16 rows the bands start at 0, 16, 32, 48 and 64, and the last has min(16,
    // 77 - 64) = 13 rows. `rows` must be positive, or y would not advance.
    for (std::int32_t y = 0; y < height; y += rows)
        bands.push_back({y, std::min(rows, height - y)});
    std::mt19937 random(seed);
    std::shuffle(bands.begin(), bands.end(), random);
    return bands;
}

DeepRequest ViewRequest(const DeepCase& view, std::int32_t width, std::int32_t height)
{
    // Kernel, threads, band and reference stay at their defaults; callers set those they need.
    DeepRequest r;
    r.view.centreRe = view.centreRe;
    r.view.centreIm = view.centreIm;
    r.view.halfWidth = DeepScaleFromDecimal(1.0, view.exp10);
    r.view.limit = view.limit;
    r.width = width;
    r.height = height;
    return r;
}

// The pixels of `band` that differ from the same rows of `whole`.
std::int64_t DifferingPixels(const DeepResult& band, const DeepResult& whole, Band b,
                             std::int32_t width)
{
    std::int64_t differ = 0;
    // A band's pixels start at its own first row, the whole picture's at row 0. A band from row 64
    // at width 96 is therefore compared from index 64 * 96 = 6144.
    const std::size_t first = (std::size_t)b.firstRow * (std::size_t)width;
    for (std::size_t i = 0; i < band.pixels.size(); ++i)
        differ += SameBits(band.pixels[i], whole.pixels[first + i]) ? 0 : 1;
    return differ;
}

// Bands of a picture, drawn against one shared reference in any order, on
// every kernel and thread count, are the rows of the whole render bit for bit,
// at a depth with deltas in double and at one with extended exponents.
TEST(DeepRender, BandsAreTheRowsOfTheWholePicture)
{
    struct View {
        DeepCase view;
        std::int32_t width, height;
        // Used in place of the limit inside `view`; `extended` is what the render's statistics
        // must report for this depth.
        std::int64_t limit;
        bool extended;
    };
    const std::vector<DeepCase> views = DeepViews();
    // The minibrots at 1e-50 and 1e-300, the second one with a lower limit.
    for (const View& v :
         {View{views[1], 96, 77, views[1].limit, false}, View{views[4], 32, 23, 5000, true}}) {
        DeepRequest base = ViewRequest(v.view, v.width, v.height);
        base.view.limit = v.limit;
        base.target = GridTarget::Scalar;
        base.threads = 1;
        // Rendered before base.reference is set, so the whole picture makes its own reference and
        // the bands are checked against an independent result.
        const DeepResult whole = RenderDeep(base);
        ASSERT_TRUE(whole.ok) << whole.error;
        // Pins which kind of delta the view uses. Without it a change of view or threshold could
        // leave both views on the same arithmetic and one path untested.
        ASSERT_EQ(whole.stats.extendedExponent, v.extended) << v.view.name;
        ASSERT_GT(whole.stats.rebases, 0) << v.view.name;
        std::string error;
        base.reference = MakeDeepReference(base.view, base.width, &error);
        // Checked because a null reference would not fail later: each band would make its own, and
        // the sharing would go untested.
        ASSERT_NE(base.reference, nullptr) << error;
        struct Case {
            GridTarget target;
            std::int32_t threads;
        };
        for (const Case c :
             {Case{GridTarget::Scalar, 1}, Case{GridTarget::Scalar, 0}, Case{GridTarget::Avx2, 1},
              Case{GridTarget::Avx2, 0}, Case{GridTarget::Avx512, 1}, Case{GridTarget::Avx512, 3},
              Case{GridTarget::Auto, 0}}) {
            if (!GridTargetSupported(c.target))
                continue;
            // The last two sizes are the extremes: height - 1 leaves a final band of one row (76 +
            // 1 for height 77), and height is the whole picture as a single band.
            for (const std::int32_t rows : {1, 2, 7, 16, v.height - 1, v.height}) {
                std::int64_t iterations = 0, rebases = 0, covered = 0;
                for (const Band b : Bands(v.height, rows, (unsigned)(rows * 31 + c.threads))) {
                    DeepRequest r = base;
                    r.target = c.target;
                    r.threads = c.threads;
                    r.firstRow = b.firstRow;
                    r.rowCount = b.rowCount;
                    // A new counter per band, which must end at the band's row count and not at
                    // its position in the picture.
                    std::atomic<std::int32_t> done{0};
                    r.rowsDone = &done;
                    const DeepResult band = RenderDeep(r);
                    ASSERT_TRUE(band.ok) << band.error;
                    // Has to hold before the comparison, which loops over the band's own pixels
                    // and would find no difference in a band that is too short.
                    ASSERT_EQ(band.pixels.size(), (std::size_t)b.rowCount * v.width);
                    EXPECT_EQ(DifferingPixels(band, whole, b, v.width), 0)
                        << v.view.name << ", " << GridTargetName(c.target) << " on " << c.threads
                        << " threads, rows " << b.firstRow << " + " << b.rowCount;
                    EXPECT_EQ(done.load(), b.rowCount);
                    // Exactly zero, since the shared reference leaves nothing to compute for this
                    // band.
                    EXPECT_EQ(band.stats.referenceSeconds, 0.0);
                    iterations += band.stats.iterations;
                    rebases += band.stats.rebases;
                    covered += b.rowCount;
                }
                EXPECT_EQ(covered, v.height);
                // Work is counted per pixel, so the sums over the bands must equal the whole
                // render's; a pixel may not cost more or rebase differently because of where a
                // band is cut.
                EXPECT_EQ(iterations, whole.stats.iterations) << v.view.name << ", rows " << rows;
                EXPECT_EQ(rebases, whole.stats.rebases) << v.view.name << ", rows " << rows;
            }
        }
        // Without a shared reference each band makes its own, to the same pixels.
        DeepRequest alone = base;
        // base still carries the shared reference, so it has to be cleared here.
        alone.reference = nullptr;
        alone.firstRow = v.height / 2;
        alone.rowCount = 3;
        const DeepResult band = RenderDeep(alone);
        ASSERT_TRUE(band.ok) << band.error;
        EXPECT_EQ(DifferingPixels(band, whole, {alone.firstRow, 3}, v.width), 0) << v.view.name;
        // Precision and reference length must follow from the whole picture, not from the three
        // rows drawn; otherwise bands made separately might not fit together.
        EXPECT_EQ(band.stats.precisionBits, whole.stats.precisionBits);
        EXPECT_EQ(band.stats.referenceLength, whole.stats.referenceLength);
    }
}

TEST(DeepRender, CancelStopsAndRowsDoneReachesTheHeight)
{
    DeepRequest r = SmallRequest();
    std::atomic<std::int32_t> rows{0};
    r.rowsDone = &rows;
    const DeepResult done = RenderDeep(r);
    EXPECT_FALSE(done.cancelled);
    EXPECT_EQ(rows.load(), r.height);

    // Set before the render starts, so no pixel may be drawn.
    const std::atomic<bool> cancel{true};
    r.cancel = &cancel;
    // r still points to this counter, which holds 32 from the first render; without the reset the
    // check for fewer rows would fail.
    rows = 0;
    const DeepResult stopped = RenderDeep(r);
    // Cancelling is not an error: ok stays true and `cancelled` tells the difference.
    ASSERT_TRUE(stopped.ok);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_LT(rows.load(), r.height);
    // -1 marks a pixel that was not drawn, since 0 is a real count, as with limit 0.
    for (const DeepPixel& p : stopped.pixels)
        EXPECT_EQ(p.count, -1);
}

TEST(DeepScale, ParsesPositiveDecimalText)
{
    // The value is mantissa * 2^exponent with the mantissa in [0.5, 1): 3 is 0.75 * 2^2 and 4 is
    // 0.5 * 2^3. Both parts are compared exactly, so a last-bit error fails.
    struct Good {
        const char* text;
        double mantissa;
        std::int64_t exponent;
    };
    // 10^-1000 = 0.52555188738244169... * 2^-3321.
    for (const Good g : {Good{"0.5", 0.5, 0}, Good{"3", 0.75, 2}, Good{"4", 0.5, 3},
                         Good{"1e-1000", 0x1.0d152311513c3p-1, -3321},
                         Good{"2.5E-300", 2.5e-300 / 0x1p-995, -995}, Good{"+.0625e1", 0.625, 0}}) {
        DeepScale s;
        ASSERT_TRUE(DeepScaleFromText(g.text, s)) << g.text;
        EXPECT_EQ(s.exponent, g.exponent) << g.text;
        EXPECT_EQ(s.mantissa, g.mantissa) << g.text;
    }
    for (const char* bad : {"", "-1", "0", "0.000", "1e", "e5", "abc", "1e-99999999999999", "nan",
                            "inf", "1.2.3", " 1", "1 "}) {
        // Recognisable values that a refused text must leave untouched.
        DeepScale s{0.75, 7};
        EXPECT_FALSE(DeepScaleFromText(bad, s)) << bad;
        EXPECT_EQ(s.mantissa, 0.75) << bad;
        EXPECT_EQ(s.exponent, 7) << bad;
    }
    DeepScale text;
    ASSERT_TRUE(DeepScaleFromText("1e-1000", text));
    const DeepScale decimal = DeepScaleFromDecimal(1.0, -1000);
    EXPECT_EQ(decimal.mantissa, text.mantissa);
    EXPECT_EQ(decimal.exponent, text.exponent);
    // A value that is not positive gives mantissa 0, which RenderDeep refuses as a half-width.
    EXPECT_EQ(DeepScaleFromDecimal(-1.0, 3).mantissa, 0.0);
}

}  // namespace
