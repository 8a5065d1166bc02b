// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colouring modes written out again for the tests from their definitions
// in docs/renderer.md, apart from the engine's code: the literal path and the
// kernels share the engine's colour rules, so a fault there would pass any
// comparison of one with the other. Colours are 0x00BBGGRR.

#include "LiteralReference.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace reference {

enum class Mode { Linear, Smooth, Fire, Ocean, Rainbow, InOut };

struct Key {
    int r, g, b;
};

inline const std::vector<Key> kFireKeys{{0, 0, 0},      {120, 0, 0},    {220, 40, 0},
                                        {255, 140, 0},  {255, 230, 60}, {255, 255, 220},
                                        {200, 120, 40}, {80, 20, 10}};
inline const std::vector<Key> kOceanKeys{{0, 7, 100},   {32, 107, 203}, {237, 255, 255},
                                         {255, 170, 0}, {120, 40, 0},   {0, 2, 30}};
inline const std::vector<Key> kRainbowKeys{{255, 0, 0},   {255, 160, 0}, {240, 240, 0}, {0, 200, 0},
                                           {0, 200, 220}, {0, 60, 255},  {150, 0, 220}};

inline Key KeyOf(std::uint32_t c)
{
    return {(int)(c & 0xFF), (int)(c >> 8 & 0xFF), (int)(c >> 16 & 0xFF)};
}

// The documented Log2: frexp, the shift to [0.7071, 1.4142), the series.
inline double Log2(double x)
{
    if (std::isnan(x) || x < 0)
        return NAN;
    if (x == 0)
        return -INFINITY;
    if (std::isinf(x))
        return INFINITY;
    int e;
    double f = std::frexp(x, &e);
    if (f < 0.70710678118654752) {
        f *= 2;
        e -= 1;
    }
    const double s = (f - 1) / (f + 1);
    const double t = s * s;
    const double K = 2.8853900817779268;
    double p = K / 21;
    for (int j = 9; j >= 0; --j) {
        const double c = K / (double)(2 * j + 1);
        p = c + t * p;
    }
    return (double)e + s * p;
}

inline double LogPos(double v)
{
    return Log2(1 + v / 16);
}

inline std::uint32_t PaletteAt(const std::vector<Key>& keys, double x)
{
    const double w = x < 4503599627370496.0 ? (double)(long long)x : x;
    const int n = (int)keys.size();
    const double y = (x - w) * n;
    int i = (int)y;
    if (i >= n)
        i = n - 1;
    const double f = y - i;
    const Key a = keys[(std::size_t)i], b = keys[(std::size_t)((i + 1) % n)];
    auto ch = [f](int p, int q) { return (std::uint32_t)(int)((p + (double)(q - p) * f) + 0.5); };
    return ch(a.r, b.r) | ch(a.g, b.g) << 8 | ch(a.b, b.b) << 16;
}

// Where the documented extra iterations after an escape at count k with z
// end: the count n reached and |z_n|^2 as m; `overflowed` when |z_k|^2 is
// already beyond the doubles (the value is then k itself).
struct AfterEscape {
    std::int64_t n;
    double m;
    bool overflowed;
};

inline AfterEscape ExtraIterations(std::int64_t k, double zr, double zi, double cr, double ci)
{
    double m = zr * zr + zi * zi;
    if (!(m < INFINITY))
        return {k, m, true};
    std::int64_t n = k;
    for (int j = 0; j < 4; ++j) {
        const double a = zr * zr, b = zi * zi;
        const double r2 = (a - b) + cr, i2 = ((zr * 2) * zi) + ci;
        const double m2 = r2 * r2 + i2 * i2;
        if (!(m2 < INFINITY))
            break;
        zr = r2;
        zi = i2;
        m = m2;
        ++n;
    }
    return {n, m, false};
}

// The documented smooth value of a pixel that escaped at count k with z.
inline double Smooth(std::int64_t k, double zr, double zi, double cr, double ci)
{
    const AfterEscape e = ExtraIterations(k, zr, zi, cr, ci);
    if (e.overflowed)
        return (double)k;
    double l = Log2(e.m);
    if (!(l > 1))
        l = 1;
    return ((double)e.n + 2) - Log2(l);
}

// The documented colour of an escaped pixel (k < limit) at value v: the
// count, or for Smooth its smooth value.
inline std::uint32_t Escaped(Mode mode, double v, std::uint32_t in, std::uint32_t out)
{
    v = v > 0 ? v : 0;
    switch (mode) {
    case Mode::Fire: return PaletteAt(kFireKeys, LogPos(v));
    case Mode::Ocean:
    case Mode::Smooth: return PaletteAt(kOceanKeys, LogPos(v));
    case Mode::Rainbow: return PaletteAt(kRainbowKeys, v / 256);
    case Mode::InOut:
        return PaletteAt({KeyOf(out), KeyOf(in), KeyOf(out ^ 0xFFFFFF), KeyOf(in ^ 0xFFFFFF)},
                         LogPos(v));
    case Mode::Linear: break;
    }
    return 0xDEADu;  // never asked for
}

// The documented colour of count k at `limit` in a mode other than Smooth.
inline std::uint32_t CountColor(Mode mode, std::int64_t k, std::int64_t limit, std::uint32_t in,
                                std::uint32_t out)
{
    if (mode == Mode::Linear) {
        const double l = (double)limit;
        auto ch = [&](int shift) {
            const int i = (int)(in >> shift & 0xFF), o = (int)(out >> shift & 0xFF);
            const double p = (double)k * ((double)(i - o) / l);
            const double d = std::isnan(p) ? 0.0 : std::fmod(std::trunc(p), 256.0);
            const int sum = (o + (int)d) % 256;
            return (std::uint32_t)(sum < 0 ? sum + 256 : sum) << shift;
        };
        return ch(0) | ch(8) | ch(16);
    }
    if (k >= limit)
        return in & 0xFFFFFF;
    return Escaped(mode, (double)k, in, out);
}

// Each pixel's count and where its orbit stopped: z at the first failed
// test, or at the limit.
struct Orbit {
    std::int32_t k;
    double zr, zi, cr, ci;
};

// The orbits of the whole grid of `r` (a square or a rectangle), row by row
// from the top, as Count runs them.
inline std::vector<Orbit> Orbits(const GridRequest& r)
{
    std::vector<Orbit> orbits;
    const std::int32_t width = GridWidth(r);
    const std::int32_t height = GridHeight(r);
    orbits.reserve((std::size_t)width * (std::size_t)height);
    const std::int32_t limit = r.maxIter > 0 ? r.maxIter : 0;
    for (std::int32_t y = 0; y < height; ++y) {
        const double ci = r.frame.T - ((double)y / r.frame.P);
        for (std::int32_t x = 0; x < width; ++x) {
            const double cr = ((double)x / r.frame.P) + r.frame.L;
            double zr = 0, zi = 0;
            std::int32_t k = 0;
            for (; k < limit; ++k) {
                const double a = zr * zr, b = zi * zi;
                if (!(a + b < 4.0))
                    break;
                const double nzi = ((zr * 2.0) * zi) + ci;
                zr = (a - b) + cr;
                zi = nzi;
            }
            orbits.push_back({k, zr, zi, cr, ci});
        }
    }
    return orbits;
}

// The colours of `orbits` (of `r`) in `mode`, as 0x00BBGGRR.
inline std::vector<std::uint32_t> Colored(const GridRequest& r, const std::vector<Orbit>& orbits,
                                          Mode mode)
{
    std::vector<std::uint32_t> px;
    px.reserve(orbits.size());
    for (const Orbit& o : orbits) {
        if (mode != Mode::Smooth)
            px.push_back(CountColor(mode, o.k, r.maxIter, r.inColor, r.outColor));
        else if (o.k >= r.maxIter)
            px.push_back(r.inColor & 0xFFFFFF);
        else
            px.push_back(Escaped(mode, Smooth(o.k, o.zr, o.zi, o.cr, o.ci), r.inColor, r.outColor));
    }
    return px;
}

}  // namespace reference
