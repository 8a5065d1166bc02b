// SPDX-License-Identifier: GPL-3.0-or-later
#include "RendererPeak.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <immintrin.h>
#include <thread>
#include <vector>

namespace {

// Measures how fast the processor runs vector additions, vector multiplications and a fixed mix of
// both, for the instruction set a GridTarget selects. Macros stamp out one timed loop per
// instruction set and operation; each takes a number of turns and returns a rate from steady-clock
// readings around the loop. ProbePeak runs them one after another on the calling thread, while the
// all-core probes run one loop on several threads and either time the whole batch or add up the
// threads' own rates. The processor must support the chosen target, since the loops issue its
// instructions without testing for them.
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

// The last argument must be the number of doubles in the vector type, as it scales the result:
// 200,000,000 turns of 12 chains with 4 lanes are 9.6e9 lane operations, so a run of 2 s gives
// 4.8e9 per second. The operand sits so close to 1 that as many multiplications raise a chain by
// only about 2 percent, far from overflow.
QM_THROUGHPUT(AddSse2, "sse2", __m128d, _mm_set1_pd, _mm_add_pd, 2)
QM_THROUGHPUT(MulSse2, "sse2", __m128d, _mm_set1_pd, _mm_mul_pd, 2)
QM_THROUGHPUT(AddAvx2, "avx2", __m256d, _mm256_set1_pd, _mm256_add_pd, 4)
QM_THROUGHPUT(MulAvx2, "avx2", __m256d, _mm256_set1_pd, _mm256_mul_pd, 4)
QM_THROUGHPUT(AddAvx512, "avx512f", __m512d, _mm512_set1_pd, _mm512_add_pd, 8)
QM_THROUGHPUT(MulAvx512, "avx512f", __m512d, _mm512_set1_pd, _mm512_mul_pd, 8)

// The iteration's arithmetic for N independent vectors with no test, no
// count and no branch: an upper bound for any kernel with this mix that
// keeps N vectors in flight.
#define QM_ARITHMETIC(NAME, TARGET, VEC, SET1, ADD, SUB, MUL, LANES)                               \
    template <int N> __attribute__((target(TARGET))) double NAME(long n)                           \
    {                                                                                              \
        VEC r[N], i[N], cr[N], ci[N];                                                              \
        for (int v = 0; v < N; ++v) {                                                              \
            cr[v] = SET1(-0.1 + v * 1e-3);                                                         \
            ci[v] = SET1(0.05);                                                                    \
            r[v] = cr[v];                                                                          \
            i[v] = ci[v];                                                                          \
        }                                                                                          \
        VEC two = SET1(2.0);                                                                       \
        asm("" : "+x"(two));                                                                       \
        const double t0 = Now();                                                                   \
        for (long k = 0; k < n; ++k) {                                                             \
            _Pragma("GCC unroll 8") for (int v = 0; v < N; ++v)                                    \
            {                                                                                      \
                const VEC a = MUL(r[v], r[v]), b = MUL(i[v], i[v]);                                \
                i[v] = ADD(MUL(MUL(r[v], two), i[v]), ci[v]);                                      \
                r[v] = ADD(SUB(a, b), cr[v]);                                                      \
            }                                                                                      \
        }                                                                                          \
        const double t = Now() - t0;                                                               \
        for (int v = 0; v < N; ++v)                                                                \
            asm volatile("" : : "x"(r[v]), "x"(i[v]));                                             \
        return (double)n * N * LANES / t;                                                          \
    }

QM_ARITHMETIC(ArithSse2, "sse2", __m128d, _mm_set1_pd, _mm_add_pd, _mm_sub_pd, _mm_mul_pd, 2)
QM_ARITHMETIC(ArithAvx2, "avx2", __m256d, _mm256_set1_pd, _mm256_add_pd, _mm256_sub_pd,
              _mm256_mul_pd, 4)
QM_ARITHMETIC(ArithAvx512, "avx512f", __m512d, _mm512_set1_pd, _mm512_add_pd, _mm512_sub_pd,
              _mm512_mul_pd, 8)

// The arithmetic alone with `vectors` (4, 6 or 8) vectors of `target`.
double Arithmetic(GridTarget target, int vectors, long n)
{
    // The vector count is a template argument, so the inner loop has a constant length the
    // compiler can unroll. That is why a run-time count has to be mapped onto ready-made instances
    // here. A count other than 4 or 6 runs the 8-vector loop, and a target not named below runs
    // the SSE2 one.
    switch (target) {
    case GridTarget::Avx512:
        return vectors == 4   ? ArithAvx512<4>(n)
               : vectors == 6 ? ArithAvx512<6>(n)
                              : ArithAvx512<8>(n);
    case GridTarget::Avx2:
        return vectors == 4 ? ArithAvx2<4>(n) : vectors == 6 ? ArithAvx2<6>(n) : ArithAvx2<8>(n);
    default:
        return vectors == 4 ? ArithSse2<4>(n) : vectors == 6 ? ArithSse2<6>(n) : ArithSse2<8>(n);
    }
}

// Eight dependent integer additions per turn: one cycle each on every x86
// core, so their rate is the clock.
double DependentIntegerAdds(long n)
{
    // The empty asm makes the step unknown to the compiler, which could otherwise work out the sum
    // without looping.
    std::uint64_t a = 1, d = 3;
    asm("" : "+r"(d));
    const double t0 = Now();
    for (long k = 0; k < n; ++k) {
        _Pragma("GCC unroll 8") for (int j = 0; j < 8; ++j)
        {
            // The asm after each addition claims to change the sum, so the eight additions cannot
            // be merged into one of 8 * d. Each must wait for the one before it, which is what
            // makes the chain dependent. With 25,000,000 turns the sum ends at 600,000,001, well
            // inside 64 bits.
            a += d;
            asm("" : "+r"(a));
        }
    }
    const double t = Now() - t0;
    // Passing the sum to an asm statement counts as a use, so the loop is not dropped as dead
    // code.
    asm volatile("" : : "r"(a));
    return (double)n * 8 / t;
}

// Eight dependent scalar double additions per turn: their rate is the
// clock divided by the adder's latency.
double DependentAdds(long n)
{
    // The values keep the sum an ordinary number throughout: 200,000,000 additions of 1e-9 take it
    // from 1.0 to about 1.2, so no overflow or denormal disturbs the timing.
    double a = 1.0;
    double d = 1e-9;
    asm("" : "+x"(d));
    const double t0 = Now();
    for (long k = 0; k < n; ++k) {
        _Pragma("GCC unroll 8") for (int j = 0; j < 8; ++j)
        {
            // The barrier forces a separate addition each time, as in the integer loop, but in a
            // vector register so that the value need not move between register files.
            a = a + d;
            asm("" : "+x"(a));
        }
    }
    const double t = Now() - t0;
    asm volatile("" : : "x"(a));
    // The cast comes first, so the product is formed in double and cannot overflow where long has
    // 32 bits.
    return (double)n * 8 / t;
}

}  // namespace

PeakProbe ProbePeak(GridTarget target)
{
    // The base number of turns, from which the shorter runs below are derived by division.
    const long n = 200000000;
    PeakProbe p;
    // 10,000,000 turns whose rate is thrown away; this must stay ahead of the measured runs to be
    // of use to them.
    AddSse2(n / 20);  // let the clock settle
    switch (target) {
    case GridTarget::Avx512:
        p.lanes = 8;
        p.addLanesPerSecond = AddAvx512(n);
        p.mulLanesPerSecond = MulAvx512(n);
        break;
    case GridTarget::Avx2:
        p.lanes = 4;
        p.addLanesPerSecond = AddAvx2(n);
        p.mulLanesPerSecond = MulAvx2(n);
        break;
    // Same fallback as in Arithmetic: both must treat an unnamed target as SSE2, or the lane count
    // would not fit the rates.
    default:
        p.lanes = 2;
        p.addLanesPerSecond = AddSse2(n);
        p.mulLanesPerSecond = MulSse2(n);
        break;
    }
    // A quarter of the turns is enough because a turn does more work: 4 multiplications and 3
    // additions or subtractions per vector, so 56 vector operations with 8 vectors against 12 in
    // the loops above. The bound must match the length of both arrays.
    for (int k = 0; k < 3; ++k)
        p.arithmeticPerSecond[k] = Arithmetic(target, PeakProbe::kVectorCounts[k], n / 4);
    // Index 2 is the 8-vector entry of kVectorCounts, so the result is reused and not measured
    // again.
    p.arithmeticOnlyPerSecond = p.arithmeticPerSecond[2];
    // 25,000,000 turns of eight additions make 200,000,000 dependent additions in each of these
    // two runs.
    p.dependentIntAddsPerSecond = DependentIntegerAdds(n / 8);
    p.dependentAddsPerSecond = DependentAdds(n / 8);
    return p;
}

double ProbeAllCoreArithmetic(GridTarget target, int threads)
{
    const long n = 50000000;
    std::vector<std::thread> t;
    // Read before the first thread is started, so the cost of starting and joining threads is part
    // of the measured time.
    const double t0 = Now();
    // The lambda uses n without capturing it, which works only while n is a constant known at
    // compile time. The rate each thread returns is ignored, as the batch is timed from outside.
    for (int i = 0; i < threads; ++i)
        t.emplace_back([target] { Arithmetic(target, 8, n); });
    // Joining has to come before the final clock reading, and also before the vector goes away,
    // since destroying a thread that is still joinable ends the program.
    for (auto& th : t)
        th.join();
    const int lanes = target == GridTarget::Avx512 ? 8 : target == GridTarget::Avx2 ? 4 : 2;
    // The 8 is the vector count passed to Arithmetic above, and the two must change together. With
    // 8 threads and 4 lanes the total is 1.28e10 iterations, too many for 32 bits, hence the cast
    // at the front.
    return (double)threads * n * 8 * lanes / (Now() - t0);
}

double ProbeAllCoreAdds(GridTarget target, int threads)
{
    // Sized in full before any thread starts, so the elements never move and each thread writes
    // its own one without a lock.
    std::vector<double> rates((std::size_t)threads);
    std::vector<std::thread> t;
    // The index is captured by value because the loop goes on changing it; the rates are captured
    // by reference and stay alive until the joins below.
    for (int i = 0; i < threads; ++i)
        t.emplace_back([&rates, i, target] {
            const long n = 200000000;
            // The warm-up runs inside each thread, just before that thread's own measurement.
            AddSse2(n / 20);
            // Each thread times only its own loop, so thread start-up is left out here, unlike in
            // ProbeAllCoreArithmetic.
            rates[(std::size_t)i] = target == GridTarget::Avx512 ? AddAvx512(n)
                                    : target == GridTarget::Avx2 ? AddAvx2(n)
                                                                 : AddSse2(n);
        });
    // After the joins all writes to the rates are visible to this thread, so they can be summed
    // without further synchronisation.
    for (auto& th : t)
        th.join();
    double sum = 0;
    for (double r : rates)
        sum += r;
    return sum;
}
