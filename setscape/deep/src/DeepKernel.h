// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The perturbation kernels for deltas in double (half-widths from 2^-900):
// one per instruction set, the same operations in each lane
// (DeepKernelBody.inc), so every target gives the same pixels.

#include "DeepBla.h"
#include "DeepFloat.h"
#include "deep/DeepRender.h"

#include <cstdint>

namespace deep {

struct PixelJob {
    const double* ref = nullptr;  // Z_0 .. Z_last, Z_n = ref[2n] + ref[2n+1] i
    std::int64_t refLast = 0;
    std::int64_t limit = 0;
    std::int32_t width = 0;
    std::int32_t hw = 0;  // width / 2
    std::int32_t hh = 0;  // height / 2
    DeepScale s;          // the half-width
    double centreRe = 0.0;
    double centreIm = 0.0;
    DeepPixel* pixels = nullptr;  // the band, row by row
    std::int64_t firstPixel = 0;  // the picture's index of pixels[0]: firstRow * width
    // When not null: skip iterations by it (DeepBla.h) each time a pixel is
    // at reference index 1 (after its first iteration and after each rebase).
    const BlaTable* bla = nullptr;
};

struct PixelTally {
    std::int64_t rebases = 0;
    std::int64_t iterations = 0;
    std::int64_t skipped = 0;  // of those, made by the approximation
};

// Pixels [first, end) of the picture, by index y * width + x, inside the
// band; pixel i is written to pixels[i - firstPixel].
using DeepKernelFunction = PixelTally (*)(const PixelJob& job, std::int64_t first,
                                          std::int64_t end);

#define QM_DEEP_KERNEL(NAMESPACE)                                                                  \
    namespace NAMESPACE {                                                                          \
    PixelTally Run(const PixelJob& job, std::int64_t first, std::int64_t end);                     \
    }
QM_DEEP_KERNEL(deep_scalar)
QM_DEEP_KERNEL(deep_avx2)
QM_DEEP_KERNEL(deep_avx512)
#undef QM_DEEP_KERNEL

// The pixel delta d in double for the kernels: (m * q) * 2^e, exact for
// half-widths from 2^-900 (the product is then normal).
inline double DeltaPart(const DeepScale& s, std::int32_t n, std::int32_t hw)
{
    const double q = (double)n / (double)hw;
    return (s.mantissa * q) * TwoTo(s.exponent);
}

}  // namespace deep
