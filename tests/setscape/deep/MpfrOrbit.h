// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Direct MPFR iteration for the deep renderer's tests: no perturbation, no
// double, every pixel on its own. Also the Newton steps that find the test
// views' nuclei and Misiurewicz points.

#include "deep/DeepRender.h"

#include <cstdint>
#include <string>

#include <mpfr.h>

// A complex number of MPFR values of one precision.
struct MpComplex {
    mpfr_t re, im;
    explicit MpComplex(std::int64_t bits);
    ~MpComplex();
    MpComplex(const MpComplex&) = delete;
    MpComplex& operator=(const MpComplex&) = delete;
};

// a = a * b; t1, t2 scratch of the same precision.
void Multiply(MpComplex& a, const MpComplex& b, mpfr_t t1, mpfr_t t2);
// z <- z^2 + c and dz <- 2 z dz + 1 (dz the derivative by c).
void Step(MpComplex& z, MpComplex& dz, const MpComplex& c, mpfr_t t1, mpfr_t t2);

// c = C + d, C read from the decimal strings at `bits`, d exact, one rounding per part.
void PixelPoint(const std::string& centreRe, const std::string& centreIm, const DeepDelta& d,
                MpComplex& c);

// The escape count of c (EscapeCount's definition) at c's precision.
std::int64_t MpfrEscapeCount(const MpComplex& c, std::int64_t limit);

// The count of pixel (x, y) of a width x height picture of `view`, at `bits`.
std::int64_t ReferenceCount(const DeepView& view, std::int32_t width, std::int32_t height,
                            std::int32_t x, std::int32_t y, std::int64_t bits);

// Newton's method on z_period(c) = 0 from c (updated in place): false when
// it did not settle within `steps`.
bool NewtonNucleus(MpComplex& c, std::int64_t period, int steps);
// Newton's method on z_{pre+period}(c) - z_pre(c) = 0 from c.
bool NewtonMisiurewicz(MpComplex& c, std::int64_t pre, std::int64_t period, int steps);

// c as decimal text with `digits` significant digits.
std::string DecimalText(mpfr_t x, int digits);
