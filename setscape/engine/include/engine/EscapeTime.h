// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The escape-time core: colour steps, frame values, the point of a pixel, the
// iteration count and the colour of a count. Every operation is one IEEE
// double operation in the grouping written; the build forbids contraction.

#include "engine/Colorref.h"

#include <cstdint>

struct ColorSteps {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

// step_c = (double)(in_c - out_c) / (double)limit per channel; limit 0 gives
// infinities, or NaN where the channels are equal.
ColorSteps ComputeColorSteps(COLORREF inColor, COLORREF outColor, std::int32_t limit);

// P pixels per unit, L the real part at column 0, T the imaginary part at row 0.
struct FrameValues {
    double P = 0.0;
    double L = 0.0;
    double T = 0.0;
};

FrameValues ComputeFrameValues(std::int32_t halfSize, double scale, double centerX, double centerY);

// The frame of a rectangle whose edges halve (truncating) to halfWidth and
// halfHeight: the region's half-width `scale` spans half the shorter edge,
// h = min(halfWidth, halfHeight), and the longer edge shows more of the
// plane around the same centre. P = h / scale,
// L = centerX - (scale * (halfWidth / h)), T = (scale * (halfHeight / h)) + centerY.
// Equal halves give ComputeFrameValues(halfWidth, ...) bit for bit: the
// ratios are then 1 and the products scale itself.
FrameValues ComputeRectFrameValues(std::int32_t halfWidth, std::int32_t halfHeight, double scale,
                                   double centerX, double centerY);

// ci = T - ((double)y / P); computed once per row.
inline double RowImaginary(std::int32_t y, const FrameValues& f)
{
    return f.T - (double)y / f.P;
}
// cr = ((double)x / P) + L.
inline double ColumnReal(std::int32_t x, const FrameValues& f)
{
    return (double)x / f.P + f.L;
}

// Iterations of z <- z*z + c from 0 until |z|^2 < 4 fails, at most max(limit, 0).
std::int32_t EscapeCount(double cr, double ci, std::int32_t limit);

// One channel of the ramp colour of count k: trunc(k * step) added to the Out
// byte, mod 256. Inline: the grid kernels call it for every pixel.
inline std::uint32_t ShadeChannel(std::int32_t k, double step, std::uint32_t outByte)
{
    const double p = (double)k * step;
    // In a render |p| stays within 255 plus rounding, or p is NaN (limit 0,
    // where k is 0 and the step infinite or NaN), which counts as 0. A
    // product beyond the 64-bit range cannot arise from a render and also
    // counts as 0.
    std::int64_t d = 0;
    if (p > -9.2e18 && p < 9.2e18)
        d = (std::int64_t)p;  // truncation toward zero; false for NaN
    return (std::uint32_t)((std::int64_t)outByte + d) & 0xFFu;
}

// The ramp colour of count k: per channel (out_c + trunc(k * step_c)) mod 256,
// a NaN product counting as 0. Bits 24..31 of the result are zero.
inline COLORREF ShadeForCount(std::int32_t k, const ColorSteps& steps, COLORREF outColor)
{
    return MakeColorref(ShadeChannel(k, steps.r, RedOf(outColor)),
                        ShadeChannel(k, steps.g, GreenOf(outColor)),
                        ShadeChannel(k, steps.b, BlueOf(outColor)));
}
