// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeepReference.h"

#include <cmath>

#include <mpfr.h>

namespace deep {

namespace {

// Counts ASCII digits from i onwards. It returns 0 at the end of the text, so IsDecimalText can
// add the result to its position unchecked.
std::size_t Digits(const std::string& t, std::size_t i)
{
    std::size_t j = i;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9')
        ++j;
    return j - i;
}

// RAII for a small set of MPFR variables of one precision.
struct Vars {
    static constexpr int kCount = 7;
    mpfr_t v[kCount];
    explicit Vars(std::int64_t bits)
    {
        for (auto& x : v)
            mpfr_init2(x, (mpfr_prec_t)bits);
    }
    ~Vars()
    {
        for (auto& x : v)
            mpfr_clear(x);
    }
    // A copy would share the limbs, and both destructors would clear them.
    Vars(const Vars&) = delete;
    Vars& operator=(const Vars&) = delete;
};

Complex WideOf(mpfr_t re, mpfr_t im)
{
    long er = 0, ei = 0;
    const double mr = mpfr_get_d_2exp(&er, re, MPFR_RNDN);
    const double mi = mpfr_get_d_2exp(&ei, im, MPFR_RNDN);
    if (mr == 0.0 && mi == 0.0)
        return {};
    // MPFR reports exponent 0 for a zero, which must not enter the maximum below: with re = 0 and
    // im = 2^-2000 it would win over -1999 and im would underflow.
    if (mr == 0.0)
        return Normalised(0.0, mi, ei);
    if (mi == 0.0)
        return Normalised(mr, 0.0, er);
    // The larger exponent is shared, so a part is only ever scaled down: 4 + i has exponents 3 and
    // 1 and becomes 0.5 and 0.125 at e = 3.
    const std::int64_t e = er > ei ? er : ei;
    return Normalised(Scale(mr, er - e), Scale(mi, ei - e), e);
}

}  // namespace

bool IsDecimalText(const std::string& t)
{
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    const std::size_t whole = Digits(t, i);
    i += whole;
    std::size_t fraction = 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        fraction = Digits(t, i);
        i += fraction;
    }
    // "5." and ".5" pass; "." and a lone sign do not.
    if (whole + fraction == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        const std::size_t exponent = Digits(t, i);
        if (exponent == 0 || exponent > 12)
            return false;
        i += exponent;
    }
    return i == t.size();
}

bool ComputeReferenceOrbit(const std::string& centreRe, const std::string& centreIm,
                           std::int64_t limit, std::int64_t precisionBits, bool wide,
                           ReferenceOrbit& orbit)
{
    if (!IsDecimalText(centreRe) || !IsDecimalText(centreIm))
        return false;
    Vars w(precisionBits);
    mpfr_ptr cr = w.v[0], ci = w.v[1], zr = w.v[2], zi = w.v[3], a = w.v[4], b = w.v[5], t = w.v[6];
    mpfr_set_str(cr, centreRe.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(ci, centreIm.c_str(), 10, MPFR_RNDN);
    orbit.centreRe = mpfr_get_d(cr, MPFR_RNDN);
    orbit.centreIm = mpfr_get_d(ci, MPFR_RNDN);
    // Text such as 1e400 is a valid decimal but rounds to infinity. The centre fields are already
    // overwritten here, the orbit values not yet.
    if (!std::isfinite(orbit.centreRe) || !std::isfinite(orbit.centreIm))
        return false;
    mpfr_set_zero(zr, 1);
    mpfr_set_zero(zi, 1);
    // Z_0 takes two doubles, so a limit of 0 still leaves an orbit with last() = 0.
    orbit.z.assign(2, 0.0);
    orbit.wide.assign(wide ? 1 : 0, Complex{});
    for (std::int64_t n = 0; n < limit; ++n) {
        mpfr_sqr(a, zr, MPFR_RNDN);
        mpfr_sqr(b, zi, MPFR_RNDN);
        // The squares and this product need the old zr and zi, so all three come before either is
        // overwritten.
        mpfr_mul(t, zr, zi, MPFR_RNDN);
        mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
        mpfr_add(zi, t, ci, MPFR_RNDN);
        mpfr_sub(a, a, b, MPFR_RNDN);
        mpfr_add(zr, a, cr, MPFR_RNDN);
        const double dr = mpfr_get_d(zr, MPFR_RNDN);
        const double di = mpfr_get_d(zi, MPFR_RNDN);
        orbit.z.push_back(dr);
        orbit.z.push_back(di);
        if (wide)
            orbit.wide.push_back(WideOf(zr, zi));
        // The test follows the push, so the escaping value is stored too: C = 1 gives 0, 1, 2 and
        // stops with last() = 2. The negated form also stops on NaN.
        if (!(dr * dr + di * di < 4.0))
            break;
    }
    return true;
}

}  // namespace deep
