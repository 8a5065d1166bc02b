// SPDX-License-Identifier: GPL-3.0-or-later
// Finds the centres of the deep renderer's test views (not run by the tests;
// its output is written into DeepViews.h):
//   deep_find_views misiurewicz PRE PERIOD RE IM BITS
//     Newton's method on z_{PRE+PERIOD}(c) = z_PRE(c) from RE + IM i.
//   deep_find_views nucleus RE IM SEARCH VIEW BITS MAXPERIOD
//     From c0 = RE + IM i + SEARCH * (0.37 + 0.21i), the periods n <=
//     MAXPERIOD at which |z_n(c0)| reaches a new low are tried, longest
//     first, with Newton's method on z_n(c) = 0; the first nucleus within
//     SEARCH of c0 is printed with its size estimate 1 / |b l^2| (l the
//     product of 2 z_j and b the sum of 1 / (the partial products), j < n)
//     and the view centre nucleus + 10^VIEW * (0.31 + 0.17i).

#include "MpfrOrbit.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Misiurewicz(char** argv)
{
    const long pre = std::atol(argv[2]), period = std::atol(argv[3]);
    const long bits = std::atol(argv[6]);
    MpComplex c(bits);
    mpfr_set_str(c.re, argv[4], 10, MPFR_RNDN);
    mpfr_set_str(c.im, argv[5], 10, MPFR_RNDN);
    const bool ok = NewtonMisiurewicz(c, pre, period, 200);
    const int digits = (int)(bits * 0.30103) - 5;
    std::printf("%s\nre %s\nim %s\n", ok ? "settled" : "NOT SETTLED",
                DecimalText(c.re, digits).c_str(), DecimalText(c.im, digits).c_str());
    return ok ? 0 : 1;
}

std::vector<long> RecordPeriods(const MpComplex& c0, long maxPeriod)
{
    const mpfr_prec_t bits = mpfr_get_prec(c0.re);
    mpfr_t zr, zi, a, b, t, best;
    mpfr_inits2(bits, zr, zi, a, b, t, best, (mpfr_ptr) nullptr);
    mpfr_set_zero(zr, 1);
    mpfr_set_zero(zi, 1);
    mpfr_set_ui(best, 16, MPFR_RNDN);
    std::vector<long> records;
    for (long n = 1; n <= maxPeriod; ++n) {
        mpfr_sqr(a, zr, MPFR_RNDN);
        mpfr_sqr(b, zi, MPFR_RNDN);
        mpfr_mul(t, zr, zi, MPFR_RNDN);
        mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
        mpfr_add(zi, t, c0.im, MPFR_RNDN);
        mpfr_sub(a, a, b, MPFR_RNDN);
        mpfr_add(zr, a, c0.re, MPFR_RNDN);
        mpfr_sqr(a, zr, MPFR_RNDN);
        mpfr_sqr(b, zi, MPFR_RNDN);
        mpfr_add(a, a, b, MPFR_RNDN);
        if (mpfr_cmp_ui(a, 4) >= 0)
            break;
        if (mpfr_less_p(a, best)) {
            mpfr_set(best, a, MPFR_RNDN);
            records.push_back(n);
        }
    }
    mpfr_clears(zr, zi, a, b, t, best, (mpfr_ptr) nullptr);
    return records;
}

// log10 of the size estimate of the minibrot of period `period` at nucleus c.
double SizeLog10(const MpComplex& c, long period)
{
    const mpfr_prec_t bits = mpfr_get_prec(c.re);
    MpComplex z(bits), dz(bits), l(bits), b(bits), t(bits);
    mpfr_t t1, t2, n;
    mpfr_inits2(bits, t1, t2, n, (mpfr_ptr) nullptr);
    mpfr_set_ui(l.re, 1, MPFR_RNDN);
    mpfr_set_ui(b.re, 1, MPFR_RNDN);
    for (long j = 1; j < period; ++j) {
        Step(z, dz, c, t1, t2);  // z = z_j
        mpfr_mul_2ui(t.re, z.re, 1, MPFR_RNDN);
        mpfr_mul_2ui(t.im, z.im, 1, MPFR_RNDN);
        Multiply(l, t, t1, t2);
        // b += 1 / l = conj(l) / |l|^2
        mpfr_sqr(n, l.re, MPFR_RNDN);
        mpfr_sqr(t1, l.im, MPFR_RNDN);
        mpfr_add(n, n, t1, MPFR_RNDN);
        mpfr_div(t1, l.re, n, MPFR_RNDN);
        mpfr_add(b.re, b.re, t1, MPFR_RNDN);
        mpfr_div(t1, l.im, n, MPFR_RNDN);
        mpfr_sub(b.im, b.im, t1, MPFR_RNDN);
    }
    // |b l^2| = |b| |l|^2
    mpfr_sqr(t1, l.re, MPFR_RNDN);
    mpfr_sqr(t2, l.im, MPFR_RNDN);
    mpfr_add(n, t1, t2, MPFR_RNDN);
    mpfr_sqr(t1, b.re, MPFR_RNDN);
    mpfr_sqr(t2, b.im, MPFR_RNDN);
    mpfr_add(t1, t1, t2, MPFR_RNDN);
    mpfr_sqrt(t1, t1, MPFR_RNDN);
    mpfr_mul(n, n, t1, MPFR_RNDN);
    mpfr_log10(n, n, MPFR_RNDN);
    const double size = -mpfr_get_d(n, MPFR_RNDN);
    mpfr_clears(t1, t2, n, (mpfr_ptr) nullptr);
    return size;
}

int Nucleus(char** argv)
{
    const long view = std::atol(argv[5]);
    const long bits = std::atol(argv[6]), maxPeriod = std::atol(argv[7]);
    MpComplex c0(bits), s(bits);
    mpfr_set_str(c0.re, argv[2], 10, MPFR_RNDN);
    mpfr_set_str(c0.im, argv[3], 10, MPFR_RNDN);
    mpfr_set_str(s.re, argv[4], 10, MPFR_RNDN);
    mpfr_mul_d(s.im, s.re, 0.37, MPFR_RNDN);
    mpfr_add(c0.re, c0.re, s.im, MPFR_RNDN);
    mpfr_mul_d(s.im, s.re, 0.21, MPFR_RNDN);
    mpfr_add(c0.im, c0.im, s.im, MPFR_RNDN);
    const std::vector<long> records = RecordPeriods(c0, maxPeriod);
    const int digits = (int)(-view + 30);
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        MpComplex c(bits), d(bits);
        mpfr_set(c.re, c0.re, MPFR_RNDN);
        mpfr_set(c.im, c0.im, MPFR_RNDN);
        if (!NewtonNucleus(c, *it, 100))
            continue;
        mpfr_sub(d.re, c.re, c0.re, MPFR_RNDN);
        mpfr_sub(d.im, c.im, c0.im, MPFR_RNDN);
        mpfr_abs(d.re, d.re, MPFR_RNDN);
        mpfr_abs(d.im, d.im, MPFR_RNDN);
        if (!mpfr_less_p(d.re, s.re) || !mpfr_less_p(d.im, s.re))
            continue;
        std::printf("period %ld\nnucleus re %s\nnucleus im %s\n", *it,
                    DecimalText(c.re, digits).c_str(), DecimalText(c.im, digits).c_str());
        std::printf("size 1e%.2f\n", SizeLog10(c, *it));
        mpfr_set_str(s.re, ("1e" + std::to_string(view)).c_str(), 10, MPFR_RNDN);
        mpfr_mul_d(d.re, s.re, 0.31, MPFR_RNDN);
        mpfr_mul_d(d.im, s.re, 0.17, MPFR_RNDN);
        mpfr_add(c.re, c.re, d.re, MPFR_RNDN);
        mpfr_add(c.im, c.im, d.im, MPFR_RNDN);
        std::printf("centre re %s\ncentre im %s\n", DecimalText(c.re, digits).c_str(),
                    DecimalText(c.im, digits).c_str());
        return 0;
    }
    std::printf("no nucleus within the half-width\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 7 && std::string(argv[1]) == "misiurewicz")
        return Misiurewicz(argv);
    if (argc == 8 && std::string(argv[1]) == "nucleus")
        return Nucleus(argv);
    std::fprintf(stderr, "usage: deep_find_views misiurewicz PRE PERIOD RE IM BITS\n"
                         "       deep_find_views nucleus RE IM SEARCH VIEW BITS MAXPERIOD\n");
    return 2;
}
