// SPDX-License-Identifier: GPL-3.0-or-later
// The kernels of DeepKernelBody.inc for each instruction set. Every header
// is included before the target regions, so that nothing but this file's own
// functions is compiled for a wider instruction set than the x86-64
// baseline. The target lists name no fused multiply-add extension.

#include "DeepKernel.h"

#include <algorithm>
#include <cstdint>

#include <immintrin.h>

// Target regions: clang ignores GCC's target pragmas and takes the target as
// an attribute on every function of the region instead.
#define QM_DEEP_PRAGMA(x) _Pragma(#x)
#if defined(__clang__)
#define QM_DEEP_TARGET_BEGIN(name)                                                                 \
    QM_DEEP_PRAGMA(clang attribute push(__attribute__((target(name))), apply_to = function))
#define QM_DEEP_TARGET_END QM_DEEP_PRAGMA(clang attribute pop)
#else
#define QM_DEEP_TARGET_BEGIN(name) QM_DEEP_PRAGMA(GCC push_options) QM_DEEP_PRAGMA(GCC target(name))
#define QM_DEEP_TARGET_END QM_DEEP_PRAGMA(GCC pop_options)
#endif

namespace deep {

namespace deep_scalar {

struct T {
    using V = double;
    using I = std::int64_t;
    using M = bool;
    static constexpr int W = 1;
    static V Set1(double x) { return x; }
    static I SetI(std::int64_t x) { return x; }
    static V Load(const double* p) { return *p; }
    static I LoadI(const std::int64_t* p) { return *p; }
    static void Store(double* p, V v) { *p = v; }
    static void StoreI(std::int64_t* p, I v) { *p = v; }
    static V Mul(V a, V b) { return a * b; }
    static V Add(V a, V b) { return a + b; }
    static V Sub(V a, V b) { return a - b; }
    static I AddI(I a, I b) { return a + b; }
    // Z_index from the interleaved orbit.
    static void Gather(const double* z, I index, V& re, V& im)
    {
        re = z[2 * index];
        im = z[2 * index + 1];
    }
    // Z_index and Z_(index+1).
    static void Gather2(const double* z, I index, V& re, V& im, V& re1, V& im1)
    {
        Gather(z, index, re, im);
        Gather(z, index + 1, re1, im1);
    }
    static M Less(V a, V b) { return a < b; }
    static M NotLess(V a, V b) { return !(a < b); }
    static M EqualI(I a, I b) { return a == b; }
    static M Or(M a, M b) { return a || b; }
    static M And(M a, M b) { return a && b; }
    static unsigned Bits(M m) { return m ? 1u : 0u; }
    static V Select(M m, V a, V b) { return m ? a : b; }
    static I SelectI(M m, I a, I b) { return m ? a : b; }
    static I CountIn(I count, M m, I one) { return m ? count + one : count; }
};
constexpr int kVectors = 4;

#include "DeepKernelBody.inc"

}  // namespace deep_scalar

QM_DEEP_TARGET_BEGIN("avx2")

namespace deep_avx2 {

struct T {
    using V = __m256d;
    using I = __m256i;
    using M = __m256d;
    static constexpr int W = 4;
    static V Set1(double x) { return _mm256_set1_pd(x); }
    static I SetI(std::int64_t x) { return _mm256_set1_epi64x(x); }
    static V Load(const double* p) { return _mm256_load_pd(p); }
    static I LoadI(const std::int64_t* p) { return _mm256_load_si256((const __m256i*)p); }
    static void Store(double* p, V v) { _mm256_store_pd(p, v); }
    static void StoreI(std::int64_t* p, I v) { _mm256_store_si256((__m256i*)p, v); }
    static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V Add(V a, V b) { return _mm256_add_pd(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static I AddI(I a, I b) { return _mm256_add_epi64(a, b); }
    // Z_m of each lane from the interleaved orbit: one 16-byte load per lane
    // and two unpacks, cheaper than two gathers.
    static void Gather(const double* z, I index, V& re, V& im)
    {
        alignas(32) std::int64_t m[4];
        _mm256_store_si256((__m256i*)m, index);
        const __m256d a = _mm256_set_m128d(_mm_load_pd(z + 2 * m[2]), _mm_load_pd(z + 2 * m[0]));
        const __m256d b = _mm256_set_m128d(_mm_load_pd(z + 2 * m[3]), _mm_load_pd(z + 2 * m[1]));
        re = _mm256_unpacklo_pd(a, b);
        im = _mm256_unpackhi_pd(a, b);
    }
    // Z_m and Z_(m+1) of each lane: one 32-byte load per lane.
    static void Gather2(const double* z, I index, V& re, V& im, V& re1, V& im1)
    {
        alignas(32) std::int64_t m[4];
        _mm256_store_si256((__m256i*)m, index);
        const __m256d w0 = _mm256_loadu_pd(z + 2 * m[0]), w1 = _mm256_loadu_pd(z + 2 * m[1]);
        const __m256d w2 = _mm256_loadu_pd(z + 2 * m[2]), w3 = _mm256_loadu_pd(z + 2 * m[3]);
        const __m256d a = _mm256_permute2f128_pd(w0, w2, 0x20),
                      a1 = _mm256_permute2f128_pd(w0, w2, 0x31);
        const __m256d b = _mm256_permute2f128_pd(w1, w3, 0x20),
                      b1 = _mm256_permute2f128_pd(w1, w3, 0x31);
        re = _mm256_unpacklo_pd(a, b);
        im = _mm256_unpackhi_pd(a, b);
        re1 = _mm256_unpacklo_pd(a1, b1);
        im1 = _mm256_unpackhi_pd(a1, b1);
    }
    static M Less(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    // Unordered: true where either side is NaN, as !(a < b).
    static M NotLess(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_NLT_UQ); }
    static M EqualI(I a, I b) { return _mm256_castsi256_pd(_mm256_cmpeq_epi64(a, b)); }
    static M Or(M a, M b) { return _mm256_or_pd(a, b); }
    static M And(M a, M b) { return _mm256_and_pd(a, b); }
    static unsigned Bits(M m) { return (unsigned)_mm256_movemask_pd(m); }
    static V Select(M m, V a, V b) { return _mm256_blendv_pd(b, a, m); }
    static I SelectI(M m, I a, I b)
    {
        return _mm256_castpd_si256(
            _mm256_blendv_pd(_mm256_castsi256_pd(b), _mm256_castsi256_pd(a), m));
    }
    // A true lane is all ones, -1 as an integer.
    static I CountIn(I count, M m, I) { return _mm256_sub_epi64(count, _mm256_castpd_si256(m)); }
};
constexpr int kVectors = 2;

#include "DeepKernelBody.inc"

}  // namespace deep_avx2

QM_DEEP_TARGET_END

QM_DEEP_TARGET_BEGIN("avx512f")

namespace deep_avx512 {

struct T {
    using V = __m512d;
    using I = __m512i;
    using M = __mmask8;
    static constexpr int W = 8;
    static V Set1(double x) { return _mm512_set1_pd(x); }
    static I SetI(std::int64_t x) { return _mm512_set1_epi64(x); }
    static V Load(const double* p) { return _mm512_load_pd(p); }
    static I LoadI(const std::int64_t* p) { return _mm512_load_si512(p); }
    static void Store(double* p, V v) { _mm512_store_pd(p, v); }
    static void StoreI(std::int64_t* p, I v) { _mm512_store_si512(p, v); }
    static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
    static V Add(V a, V b) { return _mm512_add_pd(a, b); }
    static V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
    static I AddI(I a, I b) { return _mm512_add_epi64(a, b); }
    // Z_m of each lane from the interleaved orbit: one 16-byte load per lane,
    // inserts and two unpacks, cheaper than two gathers. Within each 128-bit
    // block the unpacks pair a's value with b's, so a holds the even lanes
    // and b the odd ones.
    static void Gather(const double* z, I index, V& re, V& im)
    {
        alignas(64) std::int64_t m[8];
        _mm512_store_si512(m, index);
        const __m256d a0 = _mm256_set_m128d(_mm_load_pd(z + 2 * m[2]), _mm_load_pd(z + 2 * m[0]));
        const __m256d a1 = _mm256_set_m128d(_mm_load_pd(z + 2 * m[6]), _mm_load_pd(z + 2 * m[4]));
        const __m256d b0 = _mm256_set_m128d(_mm_load_pd(z + 2 * m[3]), _mm_load_pd(z + 2 * m[1]));
        const __m256d b1 = _mm256_set_m128d(_mm_load_pd(z + 2 * m[7]), _mm_load_pd(z + 2 * m[5]));
        // The masked forms: the plain ones leave their pass-through
        // undefined, which GCC 12 flags as uninitialised.
        const __m512d zero = _mm512_setzero_pd();
        const __mmask8 all = 0xFF;
        const __m512d a = _mm512_mask_insertf64x4(
            zero, all, _mm512_mask_insertf64x4(zero, all, zero, a0, 0), a1, 1);
        const __m512d b = _mm512_mask_insertf64x4(
            zero, all, _mm512_mask_insertf64x4(zero, all, zero, b0, 0), b1, 1);
        re = _mm512_mask_unpacklo_pd(zero, all, a, b);
        im = _mm512_mask_unpackhi_pd(zero, all, a, b);
    }
    // Z_m and Z_(m+1) of each lane: one 32-byte load per lane; x holds the
    // windows of lanes 0, 2 | 4, 6 and y those of 1, 3 | 5, 7, and the 128-bit
    // shuffles take Z_m (blocks 0, 2) or Z_(m+1) (blocks 1, 3) of each.
    static void Gather2(const double* z, I index, V& re, V& im, V& re1, V& im1)
    {
        alignas(64) std::int64_t m[8];
        _mm512_store_si512(m, index);
        const __m512d zero = _mm512_setzero_pd();
        const __mmask8 all = 0xFF;
        auto pair = [&](int i, int j) {
            const __m512d lo =
                _mm512_mask_insertf64x4(zero, all, zero, _mm256_loadu_pd(z + 2 * m[i]), 0);
            return _mm512_mask_insertf64x4(zero, all, lo, _mm256_loadu_pd(z + 2 * m[j]), 1);
        };
        const __m512d x0 = pair(0, 2), x1 = pair(4, 6), y0 = pair(1, 3), y1 = pair(5, 7);
        const __m512d a = _mm512_mask_shuffle_f64x2(zero, all, x0, x1, 0x88);
        const __m512d a1 = _mm512_mask_shuffle_f64x2(zero, all, x0, x1, 0xDD);
        const __m512d b = _mm512_mask_shuffle_f64x2(zero, all, y0, y1, 0x88);
        const __m512d b1 = _mm512_mask_shuffle_f64x2(zero, all, y0, y1, 0xDD);
        re = _mm512_mask_unpacklo_pd(zero, all, a, b);
        im = _mm512_mask_unpackhi_pd(zero, all, a, b);
        re1 = _mm512_mask_unpacklo_pd(zero, all, a1, b1);
        im1 = _mm512_mask_unpackhi_pd(zero, all, a1, b1);
    }
    static M Less(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
    static M NotLess(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_NLT_UQ); }
    static M EqualI(I a, I b) { return _mm512_cmpeq_epi64_mask(a, b); }
    static M Or(M a, M b) { return (M)(a | b); }
    static M And(M a, M b) { return (M)(a & b); }
    static unsigned Bits(M m) { return (unsigned)m; }
    static V Select(M m, V a, V b) { return _mm512_mask_blend_pd(m, b, a); }
    static I SelectI(M m, I a, I b) { return _mm512_mask_blend_epi64(m, b, a); }
    static I CountIn(I count, M m, I one) { return _mm512_mask_add_epi64(count, m, count, one); }
};
constexpr int kVectors = 3;

#include "DeepKernelBody.inc"

}  // namespace deep_avx512

QM_DEEP_TARGET_END

}  // namespace deep
