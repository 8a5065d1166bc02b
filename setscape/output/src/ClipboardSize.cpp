// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/ClipboardSize.h"

#include <limits>

namespace {

// Converts pixel counts to physical sizes and resolutions in 64-bit integers, clamping results to
// 32 bits and giving 0 for unusable input.
std::int32_t Clamp32(std::int64_t v)
{
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return (std::int32_t)v;
}

}  // namespace

std::int32_t PhysicalSizeTenthsMm(std::int32_t pixels, std::int32_t dotsPerInch)
{
    if (dotsPerInch <= 0)
        return 0;
    // An inch is 254 tenths of a millimetre: 100 pixels at 96 dpi give 25400 / 96 = 264.
    return Clamp32((std::int64_t)pixels * 254 / dotsPerInch);  // C++ division truncates
}

std::int32_t DotsPerMeterFor(std::int32_t pixels, std::int32_t tenthsMm)
{
    if (pixels <= 0 || tenthsMm <= 0)
        return 0;
    // round(pixels * 10000 / tenthsMm) in integers
    const std::int64_t num = (std::int64_t)pixels * 10000;
    // Adding half the divisor rounds to nearest: 100 pixels over 264 give 2000264 / 528 = 3788.
    return Clamp32((2 * num + tenthsMm) / (2 * (std::int64_t)tenthsMm));
}
