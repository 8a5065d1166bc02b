// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The escape-time algorithm written out again for the tests, from its
// arithmetic rules and apart from the engine's code: the literal path and the
// kernels share the engine's colour and pixel rules, so a fault there would
// pass any comparison of one with the other. Every operation is one IEEE
// double operation in the grouping written.

#include "engine/Grid.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace reference {

// Iterations of z <- z*z + c from 0, testing |z|^2 < 4 before each update.
inline std::int32_t Count(double cr, double ci, std::int32_t limit)
{
    double zr = 0.0, zi = 0.0;
    std::int32_t k = 0;
    for (; k < limit; ++k) {
        const double a = zr * zr;
        const double b = zi * zi;
        if (!(a + b < 4.0))
            break;
        const double nzi = ((zr * 2.0) * zi) + ci;
        zr = (a - b) + cr;
        zi = nzi;
    }
    return k;
}

// (out + trunc(k * step)) mod 256, a NaN product counting as 0. The product
// is finite or NaN in every case used here.
inline std::uint32_t Channel(std::int32_t k, double step, std::uint32_t outByte)
{
    const double p = (double)k * step;
    const double d = std::isnan(p) ? 0.0 : std::fmod(std::trunc(p), 256.0);  // exact
    const int sum = ((int)outByte + (int)d) % 256;
    return (std::uint32_t)(sum < 0 ? sum + 256 : sum);
}

inline std::uint32_t Shade(std::int32_t k, const ColorSteps& s, std::uint32_t out)
{
    return Channel(k, s.r, out & 0xFF) | Channel(k, s.g, (out >> 8) & 0xFF) << 8 |
           Channel(k, s.b, (out >> 16) & 0xFF) << 16;
}

// 0x00BBGGRR as stored: unchanged, or as opaque 0xFFRRGGBB.
inline std::uint32_t Stored(std::uint32_t colorref, PixelLayout layout)
{
    if (layout == PixelLayout::Colorref)
        return colorref;
    return 0xFF000000u | (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

// The counts of the whole grid, row by row from the top.
inline std::vector<std::int32_t> Counts(const GridRequest& r)
{
    std::vector<std::int32_t> k;
    k.reserve((std::size_t)r.size * r.size);
    for (std::int32_t y = 0; y < r.size; ++y) {
        const double ci = r.frame.T - ((double)y / r.frame.P);
        for (std::int32_t x = 0; x < r.size; ++x)
            k.push_back(Count(((double)x / r.frame.P) + r.frame.L, ci, r.maxIter));
    }
    return k;
}

inline std::vector<std::uint32_t> Pixels(const GridRequest& r, const std::vector<std::int32_t>& k,
                                         PixelLayout layout)
{
    std::vector<std::uint32_t> px;
    px.reserve(k.size());
    for (std::int32_t n : k)
        px.push_back(Stored(Shade(n, r.steps, r.outColor), layout));
    return px;
}

}  // namespace reference
