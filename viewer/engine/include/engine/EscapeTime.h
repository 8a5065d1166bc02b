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

// The ramp colour of count k: per channel (out_c + trunc(k * step_c)) mod 256,
// a NaN product counting as 0. Bits 24..31 of the result are zero.
COLORREF ShadeForCount(std::int32_t k, const ColorSteps& steps, COLORREF outColor);
