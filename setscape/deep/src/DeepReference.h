// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reference orbit: Z_0 = 0, Z_{n+1} = Z_n^2 + C computed in MPFR at a
// given precision, rounded to nearest into doubles (and into the
// extended-exponent form where the deltas need it).

#include "DeepFloat.h"
#include "deep/DeepRender.h"

#include <cstdint>
#include <string>
#include <vector>

namespace deep {

// A decimal number: optional sign, digits with an optional point (at least
// one digit), an optional exponent e/E with optional sign and digits.
bool IsDecimalText(const std::string& text);

struct ReferenceOrbit {
    // Z_0 .. Z_N as doubles, Z_n at z[2n] + z[2n+1] i: N is the first n with
    // |Z_n|^2 >= 4 (in double) or the limit.
    std::vector<double> z;
    std::vector<Complex> wide;  // the same values with extended exponents, when asked for
    double centreRe = 0.0;      // C rounded to double
    double centreIm = 0.0;
    std::int64_t last() const { return (std::int64_t)z.size() / 2 - 1; }
};

// False when a centre part is not decimal text or not finite as a double.
bool ComputeReferenceOrbit(const std::string& centreRe, const std::string& centreIm,
                           std::int64_t limit, std::int64_t precisionBits, bool wide,
                           ReferenceOrbit& orbit);

}  // namespace deep

// The public handle: the orbit and what it was made for.
struct DeepReference {
    deep::ReferenceOrbit orbit;
    std::string centreRe;
    std::string centreIm;
    DeepScale halfWidth;  // normalised
    std::int64_t limit = 0;
    std::int32_t width = 0;
    std::int64_t precisionBits = 0;
    bool wide = false;  // with the extended-exponent values
};
