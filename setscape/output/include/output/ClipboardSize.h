// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The physical size recorded with a copied picture.

#include <cstdint>

// pixels x 254 / dotsPerInch in tenths of a millimetre, truncated toward
// zero (400 pixels at 96 dpi give 1058). 0 when dotsPerInch is not positive;
// a result beyond 32 bits is clamped.
std::int32_t PhysicalSizeTenthsMm(std::int32_t pixels, std::int32_t dotsPerInch);

// The whole number of dots per metre nearest to pixels / (tenthsMm / 10000),
// for an image that carries its size as a density (400 pixels over 1058
// give 3781). 0 when tenthsMm or pixels is not positive.
std::int32_t DotsPerMeterFor(std::int32_t pixels, std::int32_t tenthsMm);
