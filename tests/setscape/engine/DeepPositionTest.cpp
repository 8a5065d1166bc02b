// SPDX-License-Identifier: GPL-3.0-or-later
// Deep Zoom's navigation against a reference written from the rule in
// docs/setscape-viewer.md: each new value is the exact rational result of
// its formula, computed with GMP's rationals, rounded once to nearest at
// the precision the rule gives.
#include "engine/DeepPosition.h"
#include "engine/DeepText.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A rational that owns its storage.
struct Rational {
    mpq_t q;
    Rational() { mpq_init(q); }
    explicit Rational(const BigFloat& v) : Rational() { mpfr_get_q(q, v.get()); }
    Rational(const Rational&) = delete;
    ~Rational() { mpq_clear(q); }
};

// The rule: max(64, 2 - E + B + 32) with s = m * 2^E, 1/2 <= m < 1, and B
// the bit length of h.
long ReferenceBits(const BigFloat& s, int h)
{
    long e = 0;
    mpfr_get_d_2exp(&e, s.get(), MPFR_RNDZ);
    long b = 0;
    while ((1L << b) <= h)
        ++b;
    return std::max(64L, 2 - e + b + 32);
}

BigFloat Rounded(const Rational& r, long bits)
{
    BigFloat v(bits);
    mpfr_set_q(v.get(), r.q, MPFR_RNDN);
    return v;
}

// s' of a zoom: s / z, z * s or s, rounded to 53 bits.
BigFloat ReferenceScale(const BigFloat& s, int zoom, int z)
{
    Rational r(s);
    Rational factor;
    mpq_set_si(factor.q, z, 1);
    if (zoom > 0)
        mpq_div(r.q, r.q, factor.q);
    else if (zoom < 0)
        mpq_mul(r.q, r.q, factor.q);
    return Rounded(r, 53);
}

// c + d * w / h rounded once to `bits`.
BigFloat ReferenceCentre(const BigFloat& c, long d, const Rational& w, int h, long bits)
{
    Rational r(c), step;
    mpq_set_si(step.q, d, (unsigned long)h);
    mpq_mul(step.q, step.q, w.q);
    mpq_add(r.q, r.q, step.q);
    return Rounded(r, bits);
}

// One move as the doc writes it: a click (wheel false) or a notch.
DeepPosition ReferenceMove(const DeepPosition& v, int zoom, bool wheel, int x, int y, int h, int z)
{
    DeepPosition next;
    next.scale = ReferenceScale(v.scale, zoom, z);
    const long bits = ReferenceBits(next.scale, h);
    Rational w(v.scale);
    if (wheel) {
        Rational after(next.scale);
        mpq_sub(w.q, w.q, after.q);
    }
    next.centerX = ReferenceCentre(v.centerX, x - h, w, h, bits);
    next.centerY = ReferenceCentre(v.centerY, h - y, w, h, bits);
    return next;
}

std::string Describe(const DeepPosition& v)
{
    return "s=" + FormatDeepScale(v.scale) + " cx=" + FormatDeepDecimal(v.centerX) +
           " cy=" + FormatDeepDecimal(v.centerY) + " bits=" + std::to_string(v.centerX.Bits());
}

DeepPosition ViewOf(double s, double cx, double cy, int h)
{
    return *DeepPositionFromDoubles(s, cx, cy, h);
}

struct Step {
    int zoom;  // +1 in, -1 out, 0 re-centre
    bool wheel;
    int x, y;
};

void Apply(DeepPosition& v, const Step& step, int h, int z)
{
    if (step.wheel)
        DeepWheelNotch(v, step.zoom > 0, step.x, step.y, h, z);
    else
        DeepClick(v,
                  step.zoom > 0   ? DeepMove::ZoomIn
                  : step.zoom < 0 ? DeepMove::ZoomOut
                                  : DeepMove::Recentre,
                  step.x, step.y, h, z);
}

TEST(DeepPosition, PrecisionFollowsTheHalfWidthAndThePictureSize)
{
    const struct {
        double s;
        int h;
        long bits;
    } cases[] = {
        {2.0, 200, 64},
        {1e-14, 200, 2 + 46 + 8 + 32},
        {1e-100, 200, 2 + 332 + 8 + 32},
        {1e-100, 512, 2 + 332 + 10 + 32},
        {1e-300, 8192, 2 + 996 + 14 + 32},
        {1e10, 200, 64},
    };
    for (const auto& c : cases) {
        BigFloat s(53);
        mpfr_set_d(s.get(), c.s, MPFR_RNDN);
        EXPECT_EQ(DeepCenterBits(s, c.h), c.bits) << c.s << " " << c.h;
        EXPECT_EQ(ReferenceBits(s, c.h), c.bits) << c.s << " " << c.h;
    }
}

TEST(DeepPosition, MovesGiveTheReferenceValues)
{
    const struct {
        const char* what;
        DeepPosition start;
        int h, z;
        std::vector<Step> steps;
    } cases[] = {
        {"clicks of each button",
         ViewOf(2.0, 0.0, 0.0, 200),
         200,
         3,
         {{1, false, 120, 77}, {1, false, 399, 0}, {-1, false, 3, 250}, {0, false, 200, 201}}},
        {"notches each way",
         ViewOf(0.5, -0.75, 0.1, 200),
         200,
         3,
         {{1, true, 10, 390}, {1, true, 300, 5}, {-1, true, 200, 200}, {1, true, 0, 399}}},
        {"a large picture and rate",
         ViewOf(1.5, -1.25, 0.0625, 512),
         512,
         50,
         {{1, false, 1, 1023}, {1, true, 1000, 17}, {-1, false, 512, 512}}},
        {"below the doubles' digits",
         ViewOf(4e-16, -0.7436438870371587, 0.1318259042053988, 200),
         200,
         10,
         {{1, false, 201, 199}, {1, true, 57, 300}, {0, false, 1, 398}, {-1, true, 399, 0}}},
    };
    for (const auto& c : cases) {
        DeepPosition v = c.start;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const DeepPosition expected = ReferenceMove(v, c.steps[i].zoom, c.steps[i].wheel,
                                                        c.steps[i].x, c.steps[i].y, c.h, c.z);
            Apply(v, c.steps[i], c.h, c.z);
            ASSERT_TRUE(SameDeepPosition(v, expected))
                << c.what << ", step " << i << "\n got " << Describe(v) << "\nwant "
                << Describe(expected);
        }
    }
}

TEST(DeepPosition, ClicksReachAHundredDecimalDigitsAndComeBack)
{
    // Zoom Rate 50: 60 left releases take the half-width from 2 to about
    // 2e-102, every step the reference's; as many right releases at the
    // middle pixel bring back the half-width, and the centre stays.
    const int h = 200, z = 50;
    DeepPosition v = FullDeepPosition();
    int clicks = 0;
    for (; mpfr_cmp_d(v.scale.get(), 1e-100) > 0; ++clicks) {
        const int x = 150 + clicks % 97, y = 260 - clicks % 89;
        const DeepPosition expected = ReferenceMove(v, 1, false, x, y, h, z);
        DeepClick(v, DeepMove::ZoomIn, x, y, h, z);
        ASSERT_TRUE(SameDeepPosition(v, expected)) << "click " << clicks;
    }
    EXPECT_EQ(clicks, 60);
    EXPECT_GT(v.centerX.Bits(), 2 + 332 + 8 + 32 - 1);
    const DeepPosition deep = v;
    for (int i = 0; i < clicks; ++i)
        DeepClick(v, DeepMove::ZoomOut, h, h, h, z);
    EXPECT_NEAR(mpfr_get_d(v.scale.get(), MPFR_RNDN), 2.0, 1e-12);
    // The middle pixel keeps the centre, rounded to the fewer bits of the
    // shallower views.
    EXPECT_EQ(v.centerX.Bits(), 64);
    EXPECT_EQ(mpfr_get_d(v.centerX.get(), MPFR_RNDN), mpfr_get_d(deep.centerX.get(), MPFR_RNDN));
    EXPECT_EQ(mpfr_get_d(v.centerY.get(), MPFR_RNDN), mpfr_get_d(deep.centerY.get(), MPFR_RNDN));
}

TEST(DeepPosition, HalfWidthStaysInsideItsRange)
{
    const int h = 200;
    const struct {
        const char* what;
        double scale;  // as a power of two: ldexp(1, scale)
        int zoom, z;
    } cases[] = {
        {"past the deepest", kDeepMinScaleExponent + 1, 1, 4},
        {"past the widest", kDeepMaxScaleExponent, -1, 4},
        {"rate zero in", -10, 1, 0},
        {"rate below zero out", -10, -1, -3},
    };
    for (const auto& c : cases) {
        DeepPosition v;
        mpfr_set_ui_2exp(v.scale.get(), 1, (long)c.scale - 1, MPFR_RNDN);
        const BigFloat before = v.scale;
        DeepClick(v, c.zoom > 0 ? DeepMove::ZoomIn : DeepMove::ZoomOut, 300, 100, h, c.z);
        EXPECT_TRUE(SameBigFloat(v.scale, before)) << c.what;
        // The centre moved as a middle release would.
        EXPECT_GT(mpfr_sgn(v.centerX.get()), 0) << c.what;
        EXPECT_GT(mpfr_sgn(v.centerY.get()), 0) << c.what;
    }
}

TEST(DeepPosition, DoublesGoInExactlyAndComeOutNearest)
{
    const DeepPosition v = ViewOf(4e-16, 0.1, -1.0 / 3.0, 200);
    EXPECT_EQ(FormatDeepDecimal(v.centerX),
              "0.1000000000000000055511151231257827021181583404541015625");
    const DoubleView d = DeepPositionToDoubles(v);
    EXPECT_EQ(d.scale, 4e-16);
    EXPECT_EQ(d.centerX, 0.1);
    EXPECT_EQ(d.centerY, -1.0 / 3.0);

    // What Deep Zoom cannot hold.
    const double bad[][3] = {{NAN, 0, 0},   {INFINITY, 0, 0},    {0.0, 0, 0},    {-1.0, 0, 0},
                             {1.0, NAN, 0}, {1.0, 0, -INFINITY}, {1.0, 1e20, 0}, {1e30, 0, 0}};
    for (const auto& b : bad)
        EXPECT_FALSE(DeepPositionFromDoubles(b[0], b[1], b[2], 200))
            << b[0] << " " << b[1] << " " << b[2];

    // Below the doubles the half-width becomes 2^-1022, the centre the nearest.
    DeepPosition deep = FullDeepPosition();
    mpfr_set_str(deep.scale.get(), "1e-400", 10, MPFR_RNDN);
    mpfr_set_prec(deep.centerX.get(), 2000);
    mpfr_set_str(deep.centerX.get(), "-1.25e-400", 10, MPFR_RNDN);
    const DoubleView shallow = DeepPositionToDoubles(deep);
    EXPECT_EQ(shallow.scale, std::ldexp(1.0, -1022));
    EXPECT_EQ(shallow.centerX, 0.0);
    EXPECT_TRUE(std::signbit(shallow.centerX));
}

}  // namespace
