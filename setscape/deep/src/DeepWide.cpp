// SPDX-License-Identifier: GPL-3.0-or-later
// One pixel at a time, the steps of DeepKernelBody.inc in two forms. While
// |d| < 2^-400 (the larger part's exponent at most -401) d, dc and Z_m are
// extended-exponent complex numbers (DeepFloat.h) and z = Z_m + d, the
// rebase test |z|^2 < |d|^2 and d <- (Z_m + z) d + dc are made in that
// form; the escape test is made on z rounded to double. From 2^-400 on the
// step is made in double exactly as the double kernels make it, with dc
// rounded to double: |dc| < 2^-900 then lies more than 2^-500 below |d| and
// affects nothing but the last bit's rounding. d falls back to the extended
// form when it drops below 2^-400 again.

#include "DeepWide.h"

namespace deep {

namespace {

constexpr std::int64_t kDoubleFrom = -400;  // d in double once its exponent exceeds this
constexpr double kDoubleBelow = 0x1p-401;   // ... and back once both parts are below 2^-401

struct Pixel {
    Complex d;        // the extended form
    double dr = 0.0;  // the double form
    double di = 0.0;
    bool inDouble = false;
    std::int64_t m = 0;
    std::int64_t k = 0;
    std::int64_t rebases = 0;
};

// One double step; false when the pixel stops (z in zr, zi).
bool DoubleStep(const PixelJob& job, Pixel& p, double dcr, double dci, double& zr, double& zi)
{
    const double Zr = job.ref[2 * p.m], Zi = job.ref[2 * p.m + 1];
    zr = Zr + p.dr;
    zi = Zi + p.di;
    const double zz = zr * zr + zi * zi;
    if (p.k == job.limit || !(zz < 4.0))
        return false;
    double ar = Zr + zr, ai = Zi + zi;
    if (zz < p.dr * p.dr + p.di * p.di || p.m == job.refLast) {
        p.dr = zr;
        p.di = zi;
        ar = 0.0 + zr;
        ai = 0.0 + zi;
        p.m = 0;
        ++p.rebases;
    }
    const double ndr = (ar * p.dr - ai * p.di) + dcr;
    const double ndi = (ar * p.di + ai * p.dr) + dci;
    p.dr = ndr;
    p.di = ndi;
    ++p.m;
    ++p.k;
    if (Abs(ndr) < kDoubleBelow && Abs(ndi) < kDoubleBelow) {
        p.d = FromDoubles(ndr, ndi);
        p.inDouble = false;
    }
    return true;
}

// One extended step; false when the pixel stops.
bool WideStep(const PixelJob& job, const ReferenceOrbit& orbit, Pixel& p, const Complex& dc,
              double& zr, double& zi)
{
    Complex Z = orbit.wide[p.m];
    const Complex z = Add(Z, p.d);
    zr = RealPart(z);
    zi = ImagPart(z);
    if (p.k == job.limit || !(zr * zr + zi * zi < 4.0))
        return false;
    if (Less(NormOf(z), NormOf(p.d)) || p.m == job.refLast) {
        p.d = z;
        Z = Complex{};
        p.m = 0;
        ++p.rebases;
    }
    p.d = Add(Mul(Add(Z, z), p.d), dc);
    ++p.m;
    ++p.k;
    if (p.d.e > kDoubleFrom) {
        p.dr = RealPart(p.d);
        p.di = ImagPart(p.d);
        p.inDouble = true;
    }
    return true;
}

std::int64_t RunPixel(const PixelJob& job, const ReferenceOrbit& orbit, std::int64_t index,
                      std::int64_t& rebases)
{
    const std::int32_t x = (std::int32_t)(index % job.width);
    const std::int32_t y = (std::int32_t)(index / job.width);
    const double qr = (double)(x - job.hw) / (double)job.hw;
    const double qi = (double)(job.hh - y) / (double)job.hw;
    const Complex dc = Normalised(job.s.mantissa * qr, job.s.mantissa * qi, job.s.exponent);
    const double dcr = RealPart(dc), dci = ImagPart(dc);
    Pixel p;
    double zr = 0.0, zi = 0.0;
    for (;;) {
        const bool going =
            p.inDouble ? DoubleStep(job, p, dcr, dci, zr, zi) : WideStep(job, orbit, p, dc, zr, zi);
        if (!going)
            break;
    }
    DeepPixel& out = job.pixels[index - job.firstPixel];
    out.count = p.k;
    out.zr = zr;
    out.zi = zi;
    out.cr = job.centreRe + dcr;
    out.ci = job.centreIm + dci;
    rebases += p.rebases;
    return p.k;
}

}  // namespace

PixelTally RunWide(const PixelJob& job, const ReferenceOrbit& orbit, std::int64_t first,
                   std::int64_t end)
{
    PixelTally tally;
    for (std::int64_t i = first; i < end; ++i)
        tally.iterations += RunPixel(job, orbit, i, tally.rebases);
    return tally;
}

}  // namespace deep
