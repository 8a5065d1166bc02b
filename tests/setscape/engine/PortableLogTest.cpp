// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's own logarithm and the smooth escape value against MPFR at 200
// bits, with the bounds Coloring.h and docs/renderer.md state:
//   |PortableLog2(x) - log2 x| <= 2^-51 * max(1, |log2 x|) for finite x > 0,
//   |SmoothEscapeValue - exact| <= 2^-49 * max(1, |value|), the exact value
//   computed from the same count n and |z|^2 = m.

#include "ColoringReference.h"
#include "engine/Coloring.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr mpfr_prec_t kBits = 200;

// A 200-bit MPFR number that cleans up after itself.
struct Big {
    mpfr_t v;
    Big() { mpfr_init2(v, kBits); }
    explicit Big(double x) : Big() { mpfr_set_d(v, x, MPFR_RNDN); }
    ~Big() { mpfr_clear(v); }
    Big(const Big&) = delete;
    Big& operator=(const Big&) = delete;
};

// |got - exact| / max(1, |exact|) in units of 2^unitExponent (each bound is
// one unit).
double ErrorInUnits(double got, const Big& exact, double unitExponent)
{
    Big diff, scale;
    mpfr_sub_d(diff.v, exact.v, got, MPFR_RNDN);
    mpfr_abs(diff.v, diff.v, MPFR_RNDN);
    mpfr_abs(scale.v, exact.v, MPFR_RNDN);
    if (mpfr_cmp_d(scale.v, 1.0) < 0)
        mpfr_set_d(scale.v, 1.0, MPFR_RNDN);
    mpfr_div(diff.v, diff.v, scale.v, MPFR_RNDN);
    mpfr_mul_2si(diff.v, diff.v, (long)-unitExponent, MPFR_RNDN);
    return mpfr_get_d(diff.v, MPFR_RNDN);
}

double Log2Error(double x)
{
    Big exact(x);
    mpfr_log2(exact.v, exact.v, MPFR_RNDN);
    return ErrorInUnits(PortableLog2(x), exact, -51);
}

double FromBits(std::uint64_t u)
{
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

TEST(PortableLog2, StaysWithinItsBoundOfTheExactLogarithm)
{
    const double r = 0.70710678118654752;
    const std::vector<double> edges{1.0,
                                    2.0,
                                    0.5,
                                    3.0,
                                    4.0,
                                    10.0,
                                    r,
                                    std::nextafter(r, 0.0),
                                    std::nextafter(r, 1.0),
                                    2 * r,
                                    std::nextafter(2 * r, 0.0),
                                    std::nextafter(1.0, 0.0),
                                    std::nextafter(1.0, 2.0),
                                    1.0 + 1e-9,
                                    1.0 - 1e-9,
                                    DBL_MIN,
                                    std::numeric_limits<double>::denorm_min(),
                                    DBL_MAX,
                                    FromBits(0x000FFFFFFFFFFFFFu),
                                    1e-300,
                                    1e300};
    double worst = 0;
    for (double x : edges) {
        const double e = Log2Error(x);
        EXPECT_LE(e, 1.0) << "x = " << x;
        worst = std::max(worst, e);
    }
    // Every positive finite bit pattern is equally likely: all exponents,
    // subnormals included.
    std::mt19937_64 rng(20270102);
    std::uniform_int_distribution<std::uint64_t> bits(1, 0x7FEFFFFFFFFFFFFFu);
    for (int i = 0; i < 200000; ++i) {
        const double x = FromBits(bits(rng));
        const double e = Log2Error(x);
        ASSERT_LE(e, 1.0) << "x = " << x;
        worst = std::max(worst, e);
    }
    // Near 1, where the result is small and only the bound's floor of 1
    // holds it.
    std::uniform_real_distribution<double> nearOne(0.5, 2.0);
    for (int i = 0; i < 100000; ++i) {
        const double x = nearOne(rng);
        ASSERT_LE(Log2Error(x), 1.0) << "x = " << x;
    }
    RecordProperty("worst_log2_error_in_2^-51", std::to_string(worst));
}

TEST(PortableLog2, EdgesOfTheDomainGiveTheirDocumentedValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, want;
    } cases[] = {{0.0, -inf}, {-0.0, -inf}, {inf, inf}, {1.0, 0.0}, {2.0, 1.0}, {0.25, -2.0}};
    for (const Case& c : cases)
        EXPECT_EQ(PortableLog2(c.x), c.want) << "x = " << c.x;
    for (double x : {-1.0, -inf, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(std::isnan(PortableLog2(x))) << "x = " << x;
}

// The documented n and m of an escape state, computed with doubles as the
// definition runs it, and the value from them computed exactly.
void ExactSmooth(std::int64_t k, double zr, double zi, double cr, double ci, Big& out)
{
    const reference::AfterEscape e = reference::ExtraIterations(k, zr, zi, cr, ci);
    if (e.overflowed) {
        mpfr_set_si(out.v, (long)k, MPFR_RNDN);
        return;
    }
    const double m = e.m;
    const std::int64_t n = e.n;
    Big l(m);
    mpfr_log2(l.v, l.v, MPFR_RNDN);
    if (mpfr_cmp_d(l.v, 1.0) < 0)
        mpfr_set_d(l.v, 1.0, MPFR_RNDN);
    mpfr_log2(l.v, l.v, MPFR_RNDN);
    mpfr_set_si(out.v, (long)(n + 2), MPFR_RNDN);
    mpfr_sub(out.v, out.v, l.v, MPFR_RNDN);
}

TEST(SmoothEscapeValue, StaysWithinItsBoundOfTheExactValue)
{
    struct Point {
        double cr, ci;
        std::int32_t limit;
    };
    std::vector<Point> points{{0.3, 0.5, 1000},  {-0.75, 0.1, 5000},    {-2.0001, 0.0, 100},
                              {2.0, 2.0, 10},    {1e150, 1e150, 10},    {1e200, 0.0, 10},
                              {-1e154, 3.0, 10}, {0.2501, 0.0, 100000}, {-1.7548776, 1e-7, 100000}};
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> plane(-2.5, 2.5);
    for (int i = 0; i < 20000; ++i)
        points.push_back({plane(rng), plane(rng), 20000});
    double worst = 0;
    int escaped = 0;
    for (const Point& p : points) {
        const EscapeState e = EscapeOrbit(p.cr, p.ci, p.limit);
        if (e.k >= p.limit)
            continue;
        ++escaped;
        const double got = SmoothEscapeValue(e.k, e.zr, e.zi, p.cr, p.ci);
        Big exact;
        ExactSmooth(e.k, e.zr, e.zi, p.cr, p.ci, exact);
        const double err = ErrorInUnits(got, exact, -49);
        ASSERT_LE(err, 1.0) << "c = (" << p.cr << ", " << p.ci << "), k = " << e.k;
        worst = std::max(worst, err);
    }
    EXPECT_GT(escaped, 10000);
    RecordProperty("worst_smooth_error_in_2^-49", std::to_string(worst));
}

// Escape states that leave the definition's main path: z that is already
// infinite or NaN, and orbits whose next |z|^2 overflows.
TEST(SmoothEscapeValue, StatesBeyondTheDoubleRangeFollowTheDefinition)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::int64_t k;
        double zr, zi, cr, ci;
    } cases[] = {
        {1, inf, 0.0, inf, 0.0},
        {1, nan, 0.0, nan, 0.0},
        {7, 0.0, nan, 0.0, nan},
        {1, 1e200, 0.0, 1e200, 0.0},
        {1, 1e155, 1e155, 1e155, 1e155},
        {3, 1e80, -1e80, 0.1, 0.1},
        {int64_t(1) << 40, 2.0, 0.0, -0.1, 0.0},
    };
    for (const Case& c : cases) {
        const double want = reference::Smooth(c.k, c.zr, c.zi, c.cr, c.ci);
        const double got = SmoothEscapeValue(c.k, c.zr, c.zi, c.cr, c.ci);
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0)
            << "k " << c.k << " z (" << c.zr << ", " << c.zi << "): want " << want << ", got "
            << got;
        EXPECT_TRUE(std::isfinite(got));
    }
}

}  // namespace
