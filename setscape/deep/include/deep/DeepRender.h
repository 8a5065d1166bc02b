// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The deep-zoom renderer: escape counts for views far below double's
// resolution, by perturbation over one reference orbit computed with MPFR.
// Pure C++ (MPFR inside, no Qt, no MPFR in this header).
//
// The picture. A request of width x height pixels (width >= 2, height >= 1)
// with hw = width / 2 and hh = height / 2 (integer division) maps pixel
// (x, y), x from the left and y from the top, to
//     c = C + d,   d = (dr, di),
//     dr = s * q(x - hw),   di = s * q(hh - y),   q(n) = (double)n / (double)hw,
// where C is the centre (the decimal strings, exactly) and s the half-width.
// q is one IEEE division in double. s is a DeepScale m * 2^e; the product
// s * q is the DeepScale (m * q rounded to double, then renormalised) * 2^e.
// So d is exactly the DeepScale value DeepPixelDelta returns, and a
// reference can form each pixel's c in any precision as the exact decimal C
// plus that exact binary d. For a square picture (width = height = size)
// this is the exact renderer's mapping with halfSize = size / 2 and scale s:
// cr = C_re + (x / P - s) and ci = C_im + (s - y / P) with P = halfSize / s,
// with the subtraction done exactly. A request may draw only a band of the
// picture's rows (DeepRequest::firstRow, rowCount), with a reference orbit
// made once for all the bands (MakeDeepReference).
//
// The count. Per pixel, k is the number of iterations of z <- z^2 + c from 0
// before |z|^2 < 4 fails, at most the limit: EscapeCount's definition, of
// the exact c. For a pixel with k < limit, z is the first z with |z|^2 >= 4.
//
// How (docs/deep-zoom.md): the reference orbit at DeepPrecisionBits; pixel
// deltas in double from half-width 2^-900, in an extended-exponent form
// below; a pixel restarts at the reference's start with d = z whenever
// |z| < |d| (or it outlives the reference), which corrects the glitches.
// With deltas in double, each time a pixel (re)starts, iterations are
// skipped while its delta is small enough for a bilinear approximation of
// the step to be exact to double's rounding; skipped iterations are counted.

#include "engine/Grid.h"  // GridTarget

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// m * 2^e. Normalised when 0.5 <= |m| < 1 or m == 0 (then e == 0). Finite.
struct DeepScale {
    double mantissa = 0.0;
    std::int64_t exponent = 0;
};

// The DeepScale nearest to mantissa * 10^exp10 (mantissa finite, > 0),
// to 53 bits from a 128-bit power of ten. Example: DeepScaleFromDecimal(1.0,
// -1000) is 1e-1000. A zero DeepScale for a mantissa not finite and
// positive, or |exp10| above 400,000,000.
DeepScale DeepScaleFromDecimal(double mantissa, std::int64_t exp10);
// The same from text such as "1e-1000", "2.5E-300", "0.003": a positive
// decimal number, optionally with an exponent, rounded once to 53 bits.
// False (and `out` untouched) on anything else, on zero, and beyond MPFR's
// exponent range (about 2^(+-2^30)). RenderDeep takes half-widths from
// 2^-1000001 (about 1e-301030) to below 2^17.
bool DeepScaleFromText(const std::string& text, DeepScale& out);

// The largest iteration limit a request may ask for. The reference orbit
// keeps 16 bytes per iteration (40 below half-width 2^-900).
inline constexpr std::int64_t kDeepMaxIterations = 10'000'000;

// A view: the centre as decimal strings (an optional sign, digits with an
// optional point, an optional exponent "e-123"; read exactly, rounded only to
// the reference's precision), the half-width, the iteration limit.
struct DeepView {
    std::string centreRe = "0";
    std::string centreIm = "0";
    DeepScale halfWidth{0.5, 3};  // 4
    std::int64_t limit = 1000;    // 0 .. kDeepMaxIterations
};

// One pixel's result.
struct DeepPixel {
    std::int64_t count = 0;  // k, 0 .. limit
    double zr = 0.0;         // the escape z when count < limit, else the last z
    double zi = 0.0;
    double cr = 0.0;  // c as doubles: (double)C + (double)d per part
    double ci = 0.0;
};

// What a render did, for tests and measurements.
struct DeepStats {
    std::int64_t precisionBits = 0;    // of the reference orbit
    std::int64_t referenceLength = 0;  // reference iterations before it escaped or hit the limit
    std::int64_t rebases = 0;          // pixel restarts at reference index 0
    std::int64_t iterations = 0;       // sum of the pixels' counts
    bool extendedExponent = false;     // deltas in DeepScale arithmetic (half-width < 2^-900)
    double referenceSeconds = 0.0;     // wall time of the reference orbit
    double totalSeconds = 0.0;         // wall time of the whole render
    // Of `iterations`, those skipped by the bilinear approximation (deltas in
    // double only): counted, not computed one by one.
    std::int64_t skipped = 0;
};

// A reference orbit made once for a view and a picture width, for the bands
// of one picture: each band's request names it instead of computing its own.
// Never changed once made, so renders on several threads may share it.
struct DeepReference;

// rowCount's default: every row from firstRow to the bottom.
inline constexpr std::int32_t kDeepToTheBottom = std::numeric_limits<std::int32_t>::max();

struct DeepRequest {
    DeepView view;
    std::int32_t width = 0;    // 2 .. 65536
    std::int32_t height = 0;   // 1 .. 65536, the whole picture's
    std::int32_t threads = 0;  // 0: all processors this process may run on; 1: caller only
    GridTarget target = GridTarget::Auto;  // the SIMD kernel; every target gives the same pixels
    // When not null: read before each band of rows (about 4096 pixels); once
    // true, the render stops early and reports `cancelled` (pixels not
    // reached keep count -1).
    const std::atomic<bool>* cancel = nullptr;
    // When not null: raised as rows are finished (in no particular order),
    // by the band's rowCount when the render returns uncancelled.
    std::atomic<std::int32_t>* rowsDone = nullptr;
    // The band to draw: rows firstRow .. firstRow + rowCount - 1 of the
    // width x height picture (0 <= firstRow, 1 <= rowCount, the band inside
    // the picture, at most 2^26 pixels). Its pixels have the same counts and
    // bits as those rows of the whole render, on every target and thread
    // count. The default is the whole picture.
    std::int32_t firstRow = 0;
    std::int32_t rowCount = kDeepToTheBottom;
    // When not null: the reference orbit to iterate against, from
    // MakeDeepReference of this view and width (another view's or width's is
    // refused). When null, the render makes its own.
    std::shared_ptr<const DeepReference> reference;
};

struct DeepResult {
    bool ok = false;         // false: `error` says what was wrong with the request
    bool cancelled = false;  // the cancel flag stopped the render
    std::string error;
    std::vector<DeepPixel> pixels;  // width * rowCount, row by row from firstRow
    DeepStats stats;
};

// Renders the band of the picture. Bad input (width, height, limit out of
// range, a centre that is not a decimal number, a half-width not positive, a
// band not inside the picture, a reference made for another view or width)
// returns ok == false with a message and no pixels; never throws for input.
// Stats count the band's pixels; precisionBits and referenceLength are the
// reference's; referenceSeconds is 0 when the request brought the reference.
DeepResult RenderDeep(const DeepRequest& request);

// The reference orbit of a view for pictures `width` pixels wide, to pass
// in DeepRequest::reference to every band. Null, with a message in *error
// when error is not null, on the input RenderDeep refuses. Takes what the
// reference takes in one render: up to minutes for deep views with high
// limits, 16 bytes per iteration (40 below half-width 2^-900).
std::shared_ptr<const DeepReference> MakeDeepReference(const DeepView& view, std::int32_t width,
                                                       std::string* error = nullptr);

// The precision in bits of the reference orbit for a half-width and a
// picture width: max(64, ceil(log2(hw / s)) + 64), where hw = width / 2;
// i.e. 64 bits beyond those that tell neighbouring pixels apart.
std::int64_t DeepPrecisionBits(const DeepScale& halfWidth, std::int32_t width);

// d of pixel (x, y) as a pair of DeepScale values, per the mapping above.
struct DeepDelta {
    DeepScale re;
    DeepScale im;
};
DeepDelta DeepPixelDelta(const DeepScale& halfWidth, std::int32_t width, std::int32_t height,
                         std::int32_t x, std::int32_t y);
