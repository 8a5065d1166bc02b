// SPDX-License-Identifier: GPL-3.0-or-later
#include "MpfrOrbit.h"

#include <vector>

// mpfr_init2 leaves a NaN, so both parts are set to zero here. The Newton functions depend on it:
// a fresh z and dz are z_0 = 0 and its derivative 0.
MpComplex::MpComplex(std::int64_t bits)
{
    mpfr_init2(re, (mpfr_prec_t)bits);
    mpfr_init2(im, (mpfr_prec_t)bits);
    mpfr_set_zero(re, 1);
    mpfr_set_zero(im, 1);
}

MpComplex::~MpComplex()
{
    mpfr_clear(re);
    mpfr_clear(im);
}

namespace {

// Adds mantissa * 2^exponent to the centre at the precision of `out`, which the caller must have
// initialised. The centre goes from text straight to MPFR, since a double would lose the digits
// that matter at depth.
void AddDelta(mpfr_t out, const std::string& centre, const DeepScale& d)
{
    mpfr_t t;
    // 64 bits hold the 53 of a double, which is what makes the next two steps exact.
    mpfr_init2(t, 64);
    mpfr_set_d(t, d.mantissa, MPFR_RNDN);             // exact
    mpfr_mul_2si(t, t, (long)d.exponent, MPFR_RNDN);  // exact
    mpfr_set_str(out, centre.c_str(), 10, MPFR_RNDN);
    mpfr_add(out, out, t, MPFR_RNDN);
    mpfr_clear(t);
}

// c <- c - f / df; true when the step was below 2^(-precision + 8) of |c|.
bool NewtonUpdate(MpComplex& c, const MpComplex& f, const MpComplex& df, mpfr_t t1, mpfr_t t2)
{
    const mpfr_prec_t bits = mpfr_get_prec(c.re);
    MpComplex q(bits);
    // q = f * conj(df) / |df|^2
    mpfr_sqr(t1, df.re, MPFR_RNDN);
    mpfr_sqr(t2, df.im, MPFR_RNDN);
    // t1 holds |df|^2 from here until the two divisions below.
    mpfr_add(t1, t1, t2, MPFR_RNDN);
    MpComplex conj(bits);
    mpfr_set(conj.re, df.re, MPFR_RNDN);
    mpfr_neg(conj.im, df.im, MPFR_RNDN);
    mpfr_set(q.re, f.re, MPFR_RNDN);
    mpfr_set(q.im, f.im, MPFR_RNDN);
    // Multiply needs its own scratch, because handing it t1 would overwrite |df|^2.
    mpfr_t u1, u2;
    mpfr_init2(u1, bits);
    mpfr_init2(u2, bits);
    Multiply(q, conj, u1, u2);
    mpfr_div(q.re, q.re, t1, MPFR_RNDN);
    mpfr_div(q.im, q.im, t1, MPFR_RNDN);
    mpfr_sub(c.re, c.re, q.re, MPFR_RNDN);
    mpfr_sub(c.im, c.im, q.im, MPFR_RNDN);
    // An MPFR exponent e means a magnitude in [2^(e-1), 2^e), and zero has none, so zero is tested
    // first. The bound is absolute: at 200 bits both parts of the step must be below 2^-193.
    const bool small = (mpfr_zero_p(q.re) || mpfr_get_exp(q.re) < -bits + 8) &&
                       (mpfr_zero_p(q.im) || mpfr_get_exp(q.im) < -bits + 8);
    mpfr_clears(u1, u2, (mpfr_ptr) nullptr);
    return small;
}

}  // namespace

// a = a * b for complex numbers; t1, t2 scratch of the same precision.
void Multiply(MpComplex& a, const MpComplex& b, mpfr_t t1, mpfr_t t2)
{
    // The new real part stays in t1 until the end, because the imaginary part still needs the old
    // a.re.
    mpfr_mul(t1, a.re, b.re, MPFR_RNDN);
    mpfr_mul(t2, a.im, b.im, MPFR_RNDN);
    mpfr_sub(t1, t1, t2, MPFR_RNDN);
    mpfr_mul(t2, a.re, b.im, MPFR_RNDN);
    mpfr_mul(a.im, a.im, b.re, MPFR_RNDN);
    mpfr_add(a.im, a.im, t2, MPFR_RNDN);
    mpfr_set(a.re, t1, MPFR_RNDN);
}

// z <- z^2 + c and dz <- 2 z dz + 1.
void Step(MpComplex& z, MpComplex& dz, const MpComplex& c, mpfr_t t1, mpfr_t t2)
{
    // dz first, from the old z.
    mpfr_mul(t1, z.re, dz.re, MPFR_RNDN);
    mpfr_mul(t2, z.im, dz.im, MPFR_RNDN);
    mpfr_sub(t1, t1, t2, MPFR_RNDN);
    mpfr_mul(t2, z.re, dz.im, MPFR_RNDN);
    mpfr_mul(dz.im, z.im, dz.re, MPFR_RNDN);
    mpfr_add(dz.im, dz.im, t2, MPFR_RNDN);
    mpfr_mul_2ui(dz.im, dz.im, 1, MPFR_RNDN);
    // t1 has held the real part of z * dz since the start; it could not go into dz.re before dz.im
    // had used the old value.
    mpfr_mul_2ui(dz.re, t1, 1, MPFR_RNDN);
    mpfr_add_ui(dz.re, dz.re, 1, MPFR_RNDN);
    mpfr_mul(t1, z.re, z.im, MPFR_RNDN);
    mpfr_sqr(t2, z.re, MPFR_RNDN);
    // z.re serves as scratch for the squared imaginary part, which is possible because t1 and t2
    // already hold z.re * z.im and z.re^2.
    mpfr_sqr(z.re, z.im, MPFR_RNDN);
    mpfr_sub(z.re, t2, z.re, MPFR_RNDN);
    mpfr_add(z.re, z.re, c.re, MPFR_RNDN);
    mpfr_mul_2ui(z.im, t1, 1, MPFR_RNDN);
    mpfr_add(z.im, z.im, c.im, MPFR_RNDN);
}

void PixelPoint(const std::string& centreRe, const std::string& centreIm, const DeepDelta& d,
                MpComplex& c)
{
    AddDelta(c.re, centreRe, d.re);
    AddDelta(c.im, centreIm, d.im);
}

std::int64_t MpfrEscapeCount(const MpComplex& c, std::int64_t limit)
{
    const mpfr_prec_t bits = mpfr_get_prec(c.re);
    mpfr_t zr, zi, a, b, t;
    mpfr_inits2(bits, zr, zi, a, b, t, (mpfr_ptr) nullptr);
    mpfr_set_zero(zr, 1);
    mpfr_set_zero(zi, 1);
    std::int64_t k = 0;
    // The test comes before the step, so k is the index of the first z with |z|^2 >= 4, or `limit`
    // if there is none. For c = 1 the orbit 0, 1, 2 gives 2; a limit of 0 gives 0.
    while (k < limit) {
        mpfr_sqr(a, zr, MPFR_RNDN);
        mpfr_sqr(b, zi, MPFR_RNDN);
        mpfr_add(t, a, b, MPFR_RNDN);
        if (mpfr_cmp_ui(t, 4) >= 0)
            break;
        mpfr_mul(t, zr, zi, MPFR_RNDN);
        mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
        mpfr_add(zi, t, c.im, MPFR_RNDN);
        // a and b still hold the squares from the escape test, so the real part does not need zr,
        // which is overwritten next.
        mpfr_sub(a, a, b, MPFR_RNDN);
        mpfr_add(zr, a, c.re, MPFR_RNDN);
        ++k;
    }
    mpfr_clears(zr, zi, a, b, t, (mpfr_ptr) nullptr);
    return k;
}

std::int64_t ReferenceCount(const DeepView& view, std::int32_t width, std::int32_t height,
                            std::int32_t x, std::int32_t y, std::int64_t bits)
{
    // These bits set the precision of everything after: the centre's parsing, the pixel's offset
    // and the whole orbit.
    MpComplex c(bits);
    PixelPoint(view.centreRe, view.centreIm, DeepPixelDelta(view.halfWidth, width, height, x, y),
               c);
    return MpfrEscapeCount(c, view.limit);
}

bool NewtonNucleus(MpComplex& c, std::int64_t period, int steps)
{
    const mpfr_prec_t bits = mpfr_get_prec(c.re);
    mpfr_t t1, t2;
    mpfr_inits2(bits, t1, t2, (mpfr_ptr) nullptr);
    bool settled = false;
    for (int s = 0; s < steps && !settled; ++s) {
        // Every pass restarts the orbit from 0 with the improved c. For period 1, z = c and dz =
        // 1, so the first update moves c to 0 and the second, a step of 0, settles.
        MpComplex z(bits), dz(bits);
        for (std::int64_t n = 0; n < period; ++n)
            Step(z, dz, c, t1, t2);
        settled = NewtonUpdate(c, z, dz, t1, t2);
    }
    mpfr_clears(t1, t2, (mpfr_ptr) nullptr);
    return settled;
}

bool NewtonMisiurewicz(MpComplex& c, std::int64_t pre, std::int64_t period, int steps)
{
    const mpfr_prec_t bits = mpfr_get_prec(c.re);
    mpfr_t t1, t2;
    mpfr_inits2(bits, t1, t2, (mpfr_ptr) nullptr);
    bool settled = false;
    for (int s = 0; s < steps && !settled; ++s) {
        MpComplex z(bits), dz(bits), zPre(bits), dzPre(bits);
        for (std::int64_t n = 0; n < pre + period; ++n) {
            // Before step n, z is z_n, so this saves z_pre and its derivative, also for pre = 0.
            if (n == pre) {
                mpfr_set(zPre.re, z.re, MPFR_RNDN);
                mpfr_set(zPre.im, z.im, MPFR_RNDN);
                mpfr_set(dzPre.re, dz.re, MPFR_RNDN);
                mpfr_set(dzPre.im, dz.im, MPFR_RNDN);
            }
            Step(z, dz, c, t1, t2);
        }
        // The function solved is the difference of the two orbit points, and its derivative is the
        // difference of theirs. For pre 2 and period 1, c = -2 is a root: the orbit runs 0, -2, 2,
        // 2.
        mpfr_sub(z.re, z.re, zPre.re, MPFR_RNDN);
        mpfr_sub(z.im, z.im, zPre.im, MPFR_RNDN);
        mpfr_sub(dz.re, dz.re, dzPre.re, MPFR_RNDN);
        mpfr_sub(dz.im, dz.im, dzPre.im, MPFR_RNDN);
        settled = NewtonUpdate(c, z, dz, t1, t2);
    }
    mpfr_clears(t1, t2, (mpfr_ptr) nullptr);
    return settled;
}

std::string DecimalText(mpfr_t x, int digits)
{
    // The 64 extra characters leave room for sign, point, exponent and terminator.
    std::vector<char> buf((std::size_t)digits + 64);
    // The format puts one digit before the point, so digits - 1 after it make `digits` in all.
    mpfr_snprintf(buf.data(), buf.size(), "%.*Re", digits - 1, x);
    return buf.data();
}
