// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DeepPosition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Holds one MPFR number per BigFloat and moves a deep view by clicks and wheel notches. The
// centre's precision is not fixed: DeepCenterBits derives it from the scale and half the picture
// size. A move works out the new scale first, then shifts both centre parts by exact sums that are
// rounded once, at the precision the new scale needs. The new scale is stored last, because the
// shifts still need the old one.
BigFloat::BigFloat(mpfr_prec_t bits)
{
    // mpfr_init2 leaves the value NaN; the next call makes it +0.
    mpfr_init2(m_value, bits);
    mpfr_set_zero(m_value, 1);
}

BigFloat::BigFloat(const BigFloat& other)
{
    mpfr_init2(m_value, other.Bits());
    mpfr_set(m_value, other.m_value, MPFR_RNDN);
}

BigFloat& BigFloat::operator=(const BigFloat& other)
{
    if (this != &other) {
        // Setting the precision discards the value, which is why self-assignment is excluded
        // above. The target takes over the source's precision, so the copy is exact.
        mpfr_set_prec(m_value, other.Bits());
        mpfr_set(m_value, other.m_value, MPFR_RNDN);
    }
    return *this;
}

BigFloat::~BigFloat()
{
    mpfr_clear(m_value);
}

bool SameBigFloat(const BigFloat& a, const BigFloat& b)
{
    if (a.Bits() != b.Bits())
        return false;
    // mpfr_equal_p is false for NaN, so two NaNs are matched here. The sign test below tells 0
    // from -0, which mpfr_equal_p treats as equal.
    if (mpfr_nan_p(a.get()) || mpfr_nan_p(b.get()))
        return mpfr_nan_p(a.get()) && mpfr_nan_p(b.get());
    return mpfr_equal_p(a.get(), b.get()) && mpfr_signbit(a.get()) == mpfr_signbit(b.get());
}

namespace {

int BitLength(std::int64_t v)
{
    int n = 0;
    for (std::uint64_t u = (std::uint64_t)std::llabs(v); u; u >>= 1)
        ++n;
    return n;
}

// The exponent of the lowest bit `v` can hold; for zero, that of its top.
mpfr_exp_t LowestBit(mpfr_srcptr v)
{
    // MPFR holds a regular value (not zero, infinite or NaN) as m * 2^e with 0.5 <= m < 1, so its
    // last bit weighs 2^(e - precision). For 2 at 53 bits, e is 2 and the result -51.
    return mpfr_regular_p(v) ? mpfr_get_exp(v) - (mpfr_exp_t)mpfr_get_prec(v) : 0;
}

mpfr_exp_t HighestBit(mpfr_srcptr v)
{
    return mpfr_regular_p(v) ? mpfr_get_exp(v) : 0;
}

// a + b without rounding: the precision spans both operands' bits.
BigFloat ExactSum(const BigFloat& a, const BigFloat& b)
{
    // The extra bit takes a carry. Two zeros span just 1 bit, which is raised to 2 below.
    const mpfr_exp_t top = std::max(HighestBit(a.get()), HighestBit(b.get())) + 1;
    const mpfr_exp_t bottom = std::min(LowestBit(a.get()), LowestBit(b.get()));
    BigFloat sum(std::max<mpfr_prec_t>(2, (mpfr_prec_t)(top - bottom)));
    mpfr_add(sum.get(), a.get(), b.get(), MPFR_RNDN);
    return sum;
}

// v * n without rounding, for |n| < 2^32.
BigFloat ExactProduct(const BigFloat& v, std::int64_t n)
{
    BigFloat product(v.Bits() + 34);
    mpfr_mul_si(product.get(), v.get(), (long)n, MPFR_RNDN);
    return product;
}

// c + d * s / h rounded once to `bits`, with d = k - h the offset of pixel
// k from the middle (negated for rows, whose imaginary parts fall).
void MoveCentre(BigFloat& c, std::int64_t d, const BigFloat& s, std::int32_t h, mpfr_prec_t bits)
{
    // Computed as (c * h + d * s) / h, so that only the division rounds. It must come before
    // mpfr_set_prec, which wipes c. With c = 0, s = 2, h = 200 and d = 100 this is 200 / 200 = 1.
    const BigFloat numerator = ExactSum(ExactProduct(c, h), ExactProduct(s, d));
    mpfr_set_prec(c.get(), bits);
    mpfr_div_si(c.get(), numerator.get(), h, MPFR_RNDN);
}

bool ScaleInRange(const BigFloat& s)
{
    if (!mpfr_regular_p(s.get()) || mpfr_sgn(s.get()) <= 0)
        return false;
    const mpfr_exp_t e = mpfr_get_exp(s.get());
    return e > kDeepMinScaleExponent && e <= kDeepMaxScaleExponent;
}

// s' of a zoom in or out by z, rounded to 53 bits; s itself when s' would
// leave the range.
BigFloat ZoomedScale(const BigFloat& s, DeepMove move, std::int32_t z)
{
    BigFloat next(kDeepScaleBits);
    switch (move) {
    case DeepMove::ZoomIn: mpfr_div_si(next.get(), s.get(), z, MPFR_RNDN); break;
    case DeepMove::ZoomOut: mpfr_mul_si(next.get(), s.get(), z, MPFR_RNDN); break;
    case DeepMove::Recentre: mpfr_set(next.get(), s.get(), MPFR_RNDN); break;
    }
    // This also covers a zoom rate of 0: zooming in then gives infinity and zooming out gives 0,
    // both out of range, so the scale stays.
    return ScaleInRange(next) ? next : s;
}

}  // namespace

mpfr_prec_t DeepCenterBits(const BigFloat& scale, std::int32_t halfSize)
{
    const long e = mpfr_regular_p(scale.get()) ? (long)mpfr_get_exp(scale.get()) : 0;
    // Each halving of the scale adds a bit, so neighbouring pixels stay distinct. Scale 2 with
    // half size 200 gives 2 - 2 + 8 + 32 = 40, raised to 64; scale 2^-100 has exponent -99 and
    // gives 141.
    return std::max<mpfr_prec_t>(64, 2 - e + BitLength(halfSize) + 32);
}

DeepPosition FullDeepPosition()
{
    DeepPosition view;
    mpfr_set_si(view.scale.get(), 2, MPFR_RNDN);
    return view;
}

bool SameDeepPosition(const DeepPosition& a, const DeepPosition& b)
{
    return SameBigFloat(a.scale, b.scale) && SameBigFloat(a.centerX, b.centerX) &&
           SameBigFloat(a.centerY, b.centerY);
}

std::optional<DeepPosition> DeepPositionFromDoubles(double scale, double centerX, double centerY,
                                                    std::int32_t halfSize)
{
    DeepPosition view;
    mpfr_set_d(view.scale.get(), scale, MPFR_RNDN);
    // NaN, infinite, zero and negative scales all fail ScaleInRange, so the precision below is
    // derived from a usable exponent.
    if (!ScaleInRange(view.scale) || !std::isfinite(centerX) || !std::isfinite(centerY))
        return std::nullopt;
    const double limit = std::ldexp(1.0, (int)kDeepMaxCenterExponent);
    if (std::fabs(centerX) > limit || std::fabs(centerY) > limit)
        return std::nullopt;
    const mpfr_prec_t bits = std::max<mpfr_prec_t>(53, DeepCenterBits(view.scale, halfSize));
    mpfr_set_prec(view.centerX.get(), bits);
    mpfr_set_prec(view.centerY.get(), bits);
    mpfr_set_d(view.centerX.get(), centerX, MPFR_RNDN);
    mpfr_set_d(view.centerY.get(), centerY, MPFR_RNDN);
    return view;
}

DoubleView DeepPositionToDoubles(const DeepPosition& view)
{
    DoubleView d;
    d.scale = mpfr_get_d(view.scale.get(), MPFR_RNDN);
    // The smallest normal double. A deeper scale, such as 1e-400, is raised to it instead of
    // becoming 0 or losing bits as a subnormal.
    const double smallest = std::ldexp(1.0, -1022);
    if (d.scale < smallest)
        d.scale = smallest;
    d.centerX = mpfr_get_d(view.centerX.get(), MPFR_RNDN);
    d.centerY = mpfr_get_d(view.centerY.get(), MPFR_RNDN);
    return d;
}

void DeepClick(DeepPosition& view, DeepMove move, std::int32_t x, std::int32_t y,
               std::int32_t halfSize, std::int32_t zoomRate)
{
    const BigFloat next = ZoomedScale(view.scale, move, zoomRate);
    const mpfr_prec_t bits = DeepCenterBits(next, halfSize);
    MoveCentre(view.centerX, (std::int64_t)x - halfSize, view.scale, halfSize, bits);
    // Rows count downwards while imaginary parts grow upwards, hence halfSize - y.
    MoveCentre(view.centerY, (std::int64_t)halfSize - y, view.scale, halfSize, bits);
    view.scale = next;
}

void DeepWheelNotch(DeepPosition& view, bool away, std::int32_t x, std::int32_t y,
                    std::int32_t halfSize, std::int32_t zoomRate)
{
    const BigFloat next =
        ZoomedScale(view.scale, away ? DeepMove::ZoomIn : DeepMove::ZoomOut, zoomRate);
    const mpfr_prec_t bits = DeepCenterBits(next, halfSize);
    BigFloat negated(next.Bits());
    mpfr_neg(negated.get(), next.get(), MPFR_RNDN);
    // The point under the pointer keeps its pixel: c + d * s / h = c' + d * s' / h, so the centre
    // moves by d * (s - s') / h. With s = 2, s' = 1, h = 200 and d = 100 it moves by 0.5, and the
    // pointer is still 1 from the old centre. Zooming out makes the difference negative; an
    // unchanged scale makes it 0.
    const BigFloat shrink = ExactSum(view.scale, negated);
    MoveCentre(view.centerX, (std::int64_t)x - halfSize, shrink, halfSize, bits);
    MoveCentre(view.centerY, (std::int64_t)halfSize - y, shrink, halfSize, bits);
    view.scale = next;
}
