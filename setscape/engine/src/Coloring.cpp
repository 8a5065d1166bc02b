// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Coloring.h"

#include "engine/EscapeTime.h"

#include <cmath>
#include <limits>

namespace {

constexpr COLORREF Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return MakeColorref(r, g, b);
}

// The built-in palettes' keys; a palette's colour runs from each key to the
// next, the last back to the first.
constexpr COLORREF kFire[] = {Rgb(0, 0, 0),      Rgb(120, 0, 0),    Rgb(220, 40, 0),
                              Rgb(255, 140, 0),  Rgb(255, 230, 60), Rgb(255, 255, 220),
                              Rgb(200, 120, 40), Rgb(80, 20, 10)};
constexpr COLORREF kOcean[] = {Rgb(0, 7, 100),   Rgb(32, 107, 203), Rgb(237, 255, 255),
                               Rgb(255, 170, 0), Rgb(120, 40, 0),   Rgb(0, 2, 30)};
constexpr COLORREF kRainbow[] = {Rgb(255, 0, 0),  Rgb(255, 160, 0), Rgb(240, 240, 0),
                                 Rgb(0, 200, 0),  Rgb(0, 200, 220), Rgb(0, 60, 255),
                                 Rgb(150, 0, 220)};

// (2 / ln 2) / (2n + 1), n = 0..10, each rounded once (at compile time,
// as at run time).
constexpr double kTwoOverLn2 = 2.8853900817779268;
constexpr double kLog2Series[] = {kTwoOverLn2 / 1.0,  kTwoOverLn2 / 3.0,  kTwoOverLn2 / 5.0,
                                  kTwoOverLn2 / 7.0,  kTwoOverLn2 / 9.0,  kTwoOverLn2 / 11.0,
                                  kTwoOverLn2 / 13.0, kTwoOverLn2 / 15.0, kTwoOverLn2 / 17.0,
                                  kTwoOverLn2 / 19.0, kTwoOverLn2 / 21.0};

struct Palette {
    const COLORREF* keys;
    int count;
};

// One channel from byte a towards byte b at fraction f in [0, 1):
// trunc((a + (b - a) * f) + 0.5).
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, double f)
{
    const double d = (double)((int)b - (int)a);
    return (std::uint32_t)(((double)a + d * f) + 0.5);
}

// The palette's colour at position x (in cycles, finite, x >= 0): the
// fraction of x times the key count, between the key of its whole part and
// the next.
COLORREF PaletteColor(const Palette& p, double x)
{
    // From 2^52 on every double is whole.
    const double whole = x < 4503599627370496.0 ? (double)(std::int64_t)x : x;
    const double y = (x - whole) * (double)p.count;
    int i = (int)y;
    if (i >= p.count)
        i = p.count - 1;
    const double f = y - (double)i;
    const COLORREF a = p.keys[i];
    const COLORREF b = p.keys[(i + 1) % p.count];
    return MakeColorref(Blend(RedOf(a), RedOf(b), f), Blend(GreenOf(a), GreenOf(b), f),
                        Blend(BlueOf(a), BlueOf(b), f));
}

// Position of value v >= 0 on the log scale: log2(1 + v / kLogPeriod).
double LogPosition(double v)
{
    return PortableLog2(1.0 + v / kLogPeriod);
}

// The Linear ramp for any count and limit: ShadeForCount's rule with the
// step (in_c - out_c) / limit.
COLORREF LinearColor(std::int64_t k, std::int64_t limit, COLORREF in, COLORREF out)
{
    const double l = (double)limit;
    auto channel = [&](std::uint32_t i, std::uint32_t o) {
        const double step = (double)((int)i - (int)o) / l;
        const double p = (double)k * step;
        std::int64_t d = 0;
        if (p > -9.2e18 && p < 9.2e18)
            d = (std::int64_t)p;
        return (std::uint32_t)((std::int64_t)o + d) & 0xFFu;
    };
    return MakeColorref(channel(RedOf(in), RedOf(out)), channel(GreenOf(in), GreenOf(out)),
                        channel(BlueOf(in), BlueOf(out)));
}

// The colour of an escaped pixel in a palette mode at value v (the count,
// or Smooth's value).
COLORREF EscapedColor(ColoringMode mode, double v, COLORREF in, COLORREF out)
{
    if (!(v > 0.0))
        v = 0.0;
    switch (mode) {
    case ColoringMode::Fire: return PaletteColor({kFire, 8}, LogPosition(v));
    case ColoringMode::Rainbow: return PaletteColor({kRainbow, 7}, v / kLinearPeriod);
    case ColoringMode::InOut: {
        const COLORREF keys[] = {out & 0xFFFFFFu, in & 0xFFFFFFu, ~out & 0xFFFFFFu,
                                 ~in & 0xFFFFFFu};
        return PaletteColor({keys, 4}, LogPosition(v));
    }
    case ColoringMode::Smooth:
    case ColoringMode::Ocean:
    case ColoringMode::Linear: break;
    }
    return PaletteColor({kOcean, 6}, LogPosition(v));
}

}  // namespace

std::string_view ColoringName(ColoringMode mode)
{
    for (const ColoringInfo& info : kColorings)
        if (info.mode == mode)
            return info.name;
    return kColorings.front().name;
}

std::optional<ColoringMode> ColoringFromName(std::string_view name)
{
    for (const ColoringInfo& info : kColorings)
        if (info.name == name)
            return info.mode;
    return std::nullopt;
}

bool ColorsByCountOnly(ColoringMode mode)
{
    return mode != ColoringMode::Smooth;
}

double PortableLog2(double x)
{
    if (!(x > 0.0))
        return x == 0.0 ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::quiet_NaN();
    if (x == std::numeric_limits<double>::infinity())
        return x;
    int e = 0;
    double f = std::frexp(x, &e);  // exact: x = f * 2^e, 0.5 <= f < 1
    if (f < 0.70710678118654752) {
        f = f * 2.0;
        e = e - 1;
    }
    // log2(f) = (2 / ln 2) * atanh(s) with |s| <= 0.1716: the odd series to
    // s^21, whose first omitted term is below 2^-62 of the sum.
    const double s = (f - 1.0) / (f + 1.0);
    const double s2 = s * s;
    double p = kLog2Series[10];
    for (int n = 9; n >= 0; --n)
        p = kLog2Series[n] + s2 * p;
    return (double)e + s * p;
}

namespace {

// Smooth's steps from z_n with |z_n|^2 = m (finite): up to `extra` more
// iterations, each taken only when its |z|^2 is finite, then the value.
double SmoothFrom(std::int64_t n, double zr, double zi, double m, double cr, double ci, int extra)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (int j = 0; j < extra; ++j) {
        const double a = zr * zr;
        const double b = zi * zi;
        const double nzr = (a - b) + cr;
        const double nzi = ((zr * 2.0) * zi) + ci;
        const double nm = nzr * nzr + nzi * nzi;
        if (!(nm < inf))
            break;
        zr = nzr;
        zi = nzi;
        m = nm;
        ++n;
    }
    double l = PortableLog2(m);
    if (!(l > 1.0))
        l = 1.0;
    return ((double)n + 2.0) - PortableLog2(l);
}

}  // namespace

double SmoothEscapeValue(std::int64_t k, double zr, double zi, double cr, double ci)
{
    const double m = zr * zr + zi * zi;
    if (!(m < std::numeric_limits<double>::infinity()))
        return (double)k;
    return SmoothFrom(k, zr, zi, m, cr, ci, kSmoothExtraIterations);
}

// When |z_k|^2 is not finite, neither is |z_{k+1}|^2: z_k with a NaN or an
// infinite part gives such a z_{k+1}, and for finite parts |z_{k+1}| is
// |z_k|^2 up to c, which is z_k itself at k = 1 and below 2 from k = 2 on.
// So a finite |z_{k+1}|^2 means SmoothEscapeValue took that iteration.
std::optional<double> SmoothEscapeValueAfter(std::int64_t k, double zr1, double zi1, double cr,
                                             double ci)
{
    const double m1 = zr1 * zr1 + zi1 * zi1;
    if (m1 < std::numeric_limits<double>::infinity())
        return SmoothFrom(k + 1, zr1, zi1, m1, cr, ci, kSmoothExtraIterations - 1);
    if (k == 1)
        return SmoothEscapeValue(k, cr, ci, cr, ci);
    return std::nullopt;
}

COLORREF ColorOfPixel(ColoringMode mode, std::int64_t k, std::int64_t limit, double smoothValue,
                      COLORREF inColor, COLORREF outColor)
{
    if (mode == ColoringMode::Linear)
        return LinearColor(k, limit, inColor, outColor);
    if (k >= limit)
        return inColor & 0xFFFFFFu;
    return EscapedColor(mode, mode == ColoringMode::Smooth ? smoothValue : (double)k, inColor,
                        outColor);
}

COLORREF ColorOfCount(ColoringMode mode, std::int64_t k, std::int64_t limit, COLORREF inColor,
                      COLORREF outColor)
{
    return ColorOfPixel(mode, k, limit, (double)k, inColor, outColor);
}

std::vector<COLORREF> CountColorTable(ColoringMode mode, std::int32_t limit, COLORREF inColor,
                                      COLORREF outColor)
{
    const std::int32_t top = limit > 0 ? limit : 0;
    std::vector<COLORREF> table((std::size_t)top + 1);
    if (mode == ColoringMode::Linear) {
        const ColorSteps steps = ComputeColorSteps(inColor, outColor, limit);
        for (std::int32_t k = 0; k <= top; ++k)
            table[(std::size_t)k] = ShadeForCount(k, steps, outColor);
        return table;
    }
    for (std::int32_t k = 0; k <= top; ++k)
        table[(std::size_t)k] = ColorOfCount(mode, k, limit, inColor, outColor);
    return table;
}

EscapeState EscapeOrbit(double cr, double ci, std::int64_t limit)
{
    EscapeState s;
    while (s.k < limit) {
        const double a = s.zr * s.zr;
        const double b = s.zi * s.zi;
        if (!(a + b < 4.0))
            break;
        const double nzr = (a - b) + cr;
        const double nzi = ((s.zr * 2.0) * s.zi) + ci;
        s.zr = nzr;
        s.zi = nzi;
        ++s.k;
    }
    return s;
}
