// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Extended-exponent arithmetic for the deltas below double's range: a complex
// number (re + i im) * 2^e with double parts and one shared integer
// exponent, renormalised after every operation so that the larger part's
// magnitude lies in [0.5, 1) (both parts zero: e = kZeroExponent). Each
// operation is the double operation on the parts after aligning them by an
// exact power of two; a part that falls more than 1074 binary places below
// the other operand's is dropped, which is below its last bit.

#include <cstdint>
#include <cstring>

namespace deep {

inline constexpr std::int64_t kZeroExponent = -(std::int64_t{1} << 62);

// 2^k as a double, for -1022 <= k <= 1023.
inline double TwoTo(std::int64_t k)
{
    const std::uint64_t bits = (std::uint64_t)(k + 1023) << 52;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// x * 2^k exactly where the result is normal, 0 below 2^-1074 steps; |x| < 2.
inline double Scale(double x, std::int64_t k)
{
    if (k >= -1022)
        return x * TwoTo(k);
    if (k < -1100)
        return 0.0;
    return (x * TwoTo(k + 100)) * TwoTo(-100);
}

// The binary exponent b of a finite non-zero x with 2^(b-1) <= |x| < 2^b, for
// normal x; subnormal x counts as 2^-1022.
inline std::int64_t ExponentOf(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const std::int64_t biased = (std::int64_t)((bits >> 52) & 0x7FF);
    return biased == 0 ? -1021 : biased - 1022;
}

struct Complex {
    double re = 0.0;
    double im = 0.0;
    std::int64_t e = kZeroExponent;
};

inline double Abs(double x)
{
    return x < 0.0 ? -x : x;
}

// (re + i im) * 2^e renormalised.
inline Complex Normalised(double re, double im, std::int64_t e)
{
    const double big = Abs(re) > Abs(im) ? Abs(re) : Abs(im);
    if (big == 0.0)
        return {};
    std::int64_t b = ExponentOf(big);
    // Subnormal parts first become normal, then the exponent is exact.
    if (b == -1021 && big < TwoTo(-1022)) {
        re *= TwoTo(600);
        im *= TwoTo(600);
        e -= 600;
        b = ExponentOf(Abs(re) > Abs(im) ? Abs(re) : Abs(im));
    }
    return {re * TwoTo(-b), im * TwoTo(-b), e + b};
}

inline Complex FromDoubles(double re, double im)
{
    return Normalised(re, im, 0);
}

inline double RealPart(const Complex& a)
{
    return a.e == kZeroExponent ? 0.0 : Scale(a.re, a.e) * 1.0;
}
inline double ImagPart(const Complex& a)
{
    return a.e == kZeroExponent ? 0.0 : Scale(a.im, a.e) * 1.0;
}

// a.e >= b.e: b's parts in a's scale.
inline void Align(const Complex& a, const Complex& b, double& re, double& im)
{
    const std::int64_t d = b.e - a.e;
    re = Scale(b.re, d);
    im = Scale(b.im, d);
}

inline Complex Add(const Complex& a, const Complex& b)
{
    if (b.e == kZeroExponent)
        return a;
    if (a.e == kZeroExponent)
        return b;
    double re, im;
    if (a.e >= b.e) {
        Align(a, b, re, im);
        return Normalised(a.re + re, a.im + im, a.e);
    }
    Align(b, a, re, im);
    return Normalised(re + b.re, im + b.im, b.e);
}

inline Complex Mul(const Complex& a, const Complex& b)
{
    if (a.e == kZeroExponent || b.e == kZeroExponent)
        return {};
    return Normalised(a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re, a.e + b.e);
}

// |a|^2 as (n, e2) with n = re^2 + im^2 in [0.25, 2), value n * 2^e2; zero: n = 0.
struct Norm {
    double n = 0.0;
    std::int64_t e2 = kZeroExponent;
};

inline Norm NormOf(const Complex& a)
{
    if (a.e == kZeroExponent)
        return {};
    return {a.re * a.re + a.im * a.im, 2 * a.e};
}

// Whether |a|^2 < |b|^2.
inline bool Less(const Norm& a, const Norm& b)
{
    if (b.n == 0.0)
        return false;
    if (a.n == 0.0)
        return true;
    const std::int64_t d = a.e2 - b.e2;
    if (d > 4)
        return false;
    if (d < -4)
        return true;
    return Scale(a.n, d) < b.n;
}

}  // namespace deep
