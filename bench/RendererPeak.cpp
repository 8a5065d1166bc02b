// SPDX-License-Identifier: GPL-3.0-or-later
#include "RendererPeak.h"

#include <atomic>
#include <chrono>
#include <immintrin.h>
#include <thread>
#include <vector>

namespace {

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Twelve independent chains hide the latency of an adder or multiplier; the
// operand is hidden from the optimiser so every operation stays.
#define QM_THROUGHPUT(NAME, TARGET, VEC, SET1, OP, LANES)                                          \
    __attribute__((target(TARGET))) double NAME(long n)                                            \
    {                                                                                              \
        VEC a[12];                                                                                 \
        for (int i = 0; i < 12; ++i)                                                               \
            a[i] = SET1(1.0 + i * 1e-3);                                                           \
        VEC d = SET1(1.0000000001);                                                                \
        asm("" : "+x"(d));                                                                         \
        const double t0 = Now();                                                                   \
        for (long k = 0; k < n; ++k) {                                                             \
            a[0] = OP(a[0], d);                                                                    \
            a[1] = OP(a[1], d);                                                                    \
            a[2] = OP(a[2], d);                                                                    \
            a[3] = OP(a[3], d);                                                                    \
            a[4] = OP(a[4], d);                                                                    \
            a[5] = OP(a[5], d);                                                                    \
            a[6] = OP(a[6], d);                                                                    \
            a[7] = OP(a[7], d);                                                                    \
            a[8] = OP(a[8], d);                                                                    \
            a[9] = OP(a[9], d);                                                                    \
            a[10] = OP(a[10], d);                                                                  \
            a[11] = OP(a[11], d);                                                                  \
        }                                                                                          \
        const double t = Now() - t0;                                                               \
        for (int i = 0; i < 12; ++i)                                                               \
            asm volatile("" : : "x"(a[i]));                                                        \
        return (double)n * 12 * LANES / t;                                                         \
    }

QM_THROUGHPUT(AddSse2, "sse2", __m128d, _mm_set1_pd, _mm_add_pd, 2)
QM_THROUGHPUT(MulSse2, "sse2", __m128d, _mm_set1_pd, _mm_mul_pd, 2)
QM_THROUGHPUT(AddAvx2, "avx2", __m256d, _mm256_set1_pd, _mm256_add_pd, 4)
QM_THROUGHPUT(MulAvx2, "avx2", __m256d, _mm256_set1_pd, _mm256_mul_pd, 4)
QM_THROUGHPUT(AddAvx512, "avx512f", __m512d, _mm512_set1_pd, _mm512_add_pd, 8)
QM_THROUGHPUT(MulAvx512, "avx512f", __m512d, _mm512_set1_pd, _mm512_mul_pd, 8)

// The iteration's arithmetic for eight independent vectors with no test, no
// count and no branch: an upper bound for any kernel with this mix.
#define QM_ARITHMETIC(NAME, TARGET, VEC, SET1, ADD, SUB, MUL, LANES)                               \
    __attribute__((target(TARGET))) double NAME(long n)                                            \
    {                                                                                              \
        VEC r[8], i[8], cr[8], ci[8];                                                              \
        for (int v = 0; v < 8; ++v) {                                                              \
            cr[v] = SET1(-0.1 + v * 1e-3);                                                         \
            ci[v] = SET1(0.05);                                                                    \
            r[v] = cr[v];                                                                          \
            i[v] = ci[v];                                                                          \
        }                                                                                          \
        VEC two = SET1(2.0);                                                                       \
        asm("" : "+x"(two));                                                                       \
        const double t0 = Now();                                                                   \
        for (long k = 0; k < n; ++k) {                                                             \
            _Pragma("GCC unroll 8") for (int v = 0; v < 8; ++v)                                    \
            {                                                                                      \
                const VEC a = MUL(r[v], r[v]), b = MUL(i[v], i[v]);                                \
                i[v] = ADD(MUL(MUL(r[v], two), i[v]), ci[v]);                                      \
                r[v] = ADD(SUB(a, b), cr[v]);                                                      \
            }                                                                                      \
        }                                                                                          \
        const double t = Now() - t0;                                                               \
        for (int v = 0; v < 8; ++v)                                                                \
            asm volatile("" : : "x"(r[v]), "x"(i[v]));                                             \
        return (double)n * 8 * LANES / t;                                                          \
    }

QM_ARITHMETIC(ArithSse2, "sse2", __m128d, _mm_set1_pd, _mm_add_pd, _mm_sub_pd, _mm_mul_pd, 2)
QM_ARITHMETIC(ArithAvx2, "avx2", __m256d, _mm256_set1_pd, _mm256_add_pd, _mm256_sub_pd,
              _mm256_mul_pd, 4)
QM_ARITHMETIC(ArithAvx512, "avx512f", __m512d, _mm512_set1_pd, _mm512_add_pd, _mm512_sub_pd,
              _mm512_mul_pd, 8)

double DependentAdds(long n)
{
    double a = 1.0;
    double d = 1e-9;
    asm("" : "+x"(d));
    const double t0 = Now();
    for (long k = 0; k < n; ++k) {
        a = a + d;
        asm("" : "+x"(a));
    }
    const double t = Now() - t0;
    asm volatile("" : : "x"(a));
    return (double)n / t;
}

}  // namespace

PeakProbe ProbePeak(GridTarget target)
{
    const long n = 200000000;
    PeakProbe p;
    AddSse2(n / 20);  // let the clock settle
    switch (target) {
    case GridTarget::Avx512:
        p.lanes = 8;
        p.addLanesPerSecond = AddAvx512(n);
        p.mulLanesPerSecond = MulAvx512(n);
        p.arithmeticOnlyPerSecond = ArithAvx512(n / 4);
        break;
    case GridTarget::Avx2:
        p.lanes = 4;
        p.addLanesPerSecond = AddAvx2(n);
        p.mulLanesPerSecond = MulAvx2(n);
        p.arithmeticOnlyPerSecond = ArithAvx2(n / 4);
        break;
    default:
        p.lanes = 2;
        p.addLanesPerSecond = AddSse2(n);
        p.mulLanesPerSecond = MulSse2(n);
        p.arithmeticOnlyPerSecond = ArithSse2(n / 4);
        break;
    }
    p.dependentAddsPerSecond = DependentAdds(n);
    return p;
}

double ProbeAllCoreArithmetic(GridTarget target, int threads)
{
    const long n = 50000000;
    std::vector<std::thread> t;
    const double t0 = Now();
    for (int i = 0; i < threads; ++i)
        t.emplace_back([target] {
            target == GridTarget::Avx512 ? ArithAvx512(n)
            : target == GridTarget::Avx2 ? ArithAvx2(n)
                                         : ArithSse2(n);
        });
    for (auto& th : t)
        th.join();
    const int lanes = target == GridTarget::Avx512 ? 8 : target == GridTarget::Avx2 ? 4 : 2;
    return (double)threads * n * 8 * lanes / (Now() - t0);
}

double ProbeAllCoreAdds(GridTarget target, int threads)
{
    std::vector<double> rates((std::size_t)threads);
    std::vector<std::thread> t;
    for (int i = 0; i < threads; ++i)
        t.emplace_back([&rates, i, target] {
            const long n = 200000000;
            AddSse2(n / 20);
            rates[(std::size_t)i] = target == GridTarget::Avx512 ? AddAvx512(n)
                                    : target == GridTarget::Avx2 ? AddAvx2(n)
                                                                 : AddSse2(n);
        });
    for (auto& th : t)
        th.join();
    double sum = 0;
    for (double r : rates)
        sum += r;
    return sum;
}
