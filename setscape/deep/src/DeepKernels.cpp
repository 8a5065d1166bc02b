// SPDX-License-Identifier: GPL-3.0-or-later
// The kernels of DeepKernelBody.inc for each instruction set. Every header
// is included before the target regions, so that nothing but this file's own
// functions is compiled for a wider instruction set than the x86-64
// baseline. The target lists name no fused multiply-add extension.

#include "DeepKernel.h"

#include <algorithm>
#include <cstdint>

#include <immintrin.h>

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
    static V Add(V a, V b) { return a + b; }
    static V Sub(V a, V b) { return a - b; }
    static V Mul(V a, V b) { return a * b; }
    static I AddI(I a, I b) { return a + b; }
    static V Gather(const double* base, I index) { return base[index]; }
    static M Less(V a, V b) { return a < b; }
    static M NotLess(V a, V b) { return !(a < b); }
    static M EqualI(I a, I b) { return a == b; }
    static M Or(M a, M b) { return a || b; }
    static unsigned Bits(M m) { return m ? 1u : 0u; }
    static V Select(M m, V a, V b) { return m ? a : b; }
    static I SelectI(M m, I a, I b) { return m ? a : b; }
    static I CountIn(I count, M m, I one) { return m ? count + one : count; }
};
constexpr int kVectors = 4;

#include "DeepKernelBody.inc"

}  // namespace deep_scalar

// clang ignores GCC's target pragmas; it takes the same target as an
// attribute on every function of the block.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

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
    static V Add(V a, V b) { return _mm256_add_pd(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static I AddI(I a, I b) { return _mm256_add_epi64(a, b); }
    static V Gather(const double* base, I index) { return _mm256_i64gather_pd(base, index, 8); }
    static M Less(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    // Unordered: true where either side is NaN, as !(a < b).
    static M NotLess(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_NLT_UQ); }
    static M EqualI(I a, I b) { return _mm256_castsi256_pd(_mm256_cmpeq_epi64(a, b)); }
    static M Or(M a, M b) { return _mm256_or_pd(a, b); }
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
constexpr int kVectors = 3;

#include "DeepKernelBody.inc"

}  // namespace deep_avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif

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
    static V Add(V a, V b) { return _mm512_add_pd(a, b); }
    static V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
    static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
    static I AddI(I a, I b) { return _mm512_add_epi64(a, b); }
    // The masked form: the plain one leaves its source undefined, which GCC flags.
    static V Gather(const double* base, I index)
    {
        return _mm512_mask_i64gather_pd(_mm512_setzero_pd(), (__mmask8)0xFF, index, base, 8);
    }
    static M Less(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
    static M NotLess(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_NLT_UQ); }
    static M EqualI(I a, I b) { return _mm512_cmpeq_epi64_mask(a, b); }
    static M Or(M a, M b) { return (M)(a | b); }
    static unsigned Bits(M m) { return (unsigned)m; }
    static V Select(M m, V a, V b) { return _mm512_mask_blend_pd(m, b, a); }
    static I SelectI(M m, I a, I b) { return _mm512_mask_blend_epi64(m, b, a); }
    static I CountIn(I count, M m, I one) { return _mm512_mask_add_epi64(count, m, count, one); }
};
constexpr int kVectors = 4;

#include "DeepKernelBody.inc"

}  // namespace deep_avx512

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}  // namespace deep
