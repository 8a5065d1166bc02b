// SPDX-License-Identifier: GPL-3.0-or-later
// The kernels of GridKernelBody.inc for each instruction set. Every header
// is included before the target regions, so that nothing but this file's own
// functions is compiled for a wider instruction set than the x86-64
// baseline. The target lists name no fused multiply-add extension.

#include "GridKernel.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include <immintrin.h>

namespace grid_scalar {

struct T {
    using V = double;
    static constexpr int W = 1;
    static constexpr int kRegisters = 16;  // vector registers
    static constexpr unsigned kFull = 1u;
    static V Set1(double x) { return x; }
    static V Load(const double* p) { return *p; }
    static void Store(double* p, V v) { *p = v; }
    static V Add(V a, V b) { return a + b; }
    static V Sub(V a, V b) { return a - b; }
    static V Mul(V a, V b) { return a * b; }
    static V Insert(V, int, double x) { return x; }
    static V Clear(V v, unsigned lanes) { return lanes != 0 ? 0.0 : v; }
    static unsigned LessMask(V s, V four) { return s < four ? 1u : 0u; }
    static unsigned EqualMask(V zr, V sr, V zi, V si) { return (zr == sr && zi == si) ? 1u : 0u; }
    // Where the clock `now` has reached nextSave: save z and set the next
    // save at twice the current age (clocks are integers far below 2^53).
    static void Save(V zr, V zi, V now, double* sr, double* si, double* next, const double* start)
    {
        if (now >= *next) {
            *sr = zr;
            *si = zi;
            *next = now + (now - *start);
        }
    }
};
constexpr int kVectors = 4;
constexpr bool kEscapeZ = false;

#include "GridKernelBody.inc"

namespace escape_z {
constexpr bool kEscapeZ = true;
#include "GridKernelBody.inc"
}  // namespace escape_z

}  // namespace grid_scalar

namespace grid_sse2 {

struct T {
    using V = __m128d;
    static constexpr int W = 2;
    static constexpr int kRegisters = 16;  // vector registers
    static constexpr unsigned kFull = 0x3u;
    static V Set1(double x) { return _mm_set1_pd(x); }
    static V Load(const double* p) { return _mm_load_pd(p); }
    static void Store(double* p, V v) { _mm_store_pd(p, v); }
    static V Add(V a, V b) { return _mm_add_pd(a, b); }
    static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
    // cmpltpd is an ordered comparison: false where either side is NaN.
    static unsigned LessMask(V s, V four)
    {
        return (unsigned)_mm_movemask_pd(_mm_cmplt_pd(s, four));
    }
    static unsigned EqualMask(V zr, V sr, V zi, V si)
    {
        return (unsigned)_mm_movemask_pd(_mm_and_pd(_mm_cmpeq_pd(zr, sr), _mm_cmpeq_pd(zi, si)));
    }
    static V Select(V m, V a, V b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
    // v with lane `lane` set to x.
    static V Insert(V v, int lane, double x)
    {
        const V m =
            _mm_castsi128_pd(_mm_set_epi64x(-(long long)(lane == 1), -(long long)(lane == 0)));
        return Select(m, Set1(x), v);
    }
    // v with the lanes `lanes` (a bit each) set to +0.
    static V Clear(V v, unsigned lanes)
    {
        const V keep = _mm_castsi128_pd(
            _mm_set_epi64x((lanes & 2) != 0 ? 0 : -1LL, (lanes & 1) != 0 ? 0 : -1LL));
        return _mm_and_pd(v, keep);
    }
    static void Save(V zr, V zi, V now, double* sr, double* si, double* next, const double* start)
    {
        const V ns = Load(next);
        const V due = _mm_cmpge_pd(now, ns);
        Store(sr, Select(due, zr, Load(sr)));
        Store(si, Select(due, zi, Load(si)));
        Store(next, Select(due, Add(now, Sub(now, Load(start))), ns));
    }
};
constexpr int kVectors = 4;
constexpr bool kEscapeZ = false;

#include "GridKernelBody.inc"

namespace escape_z {
constexpr bool kEscapeZ = true;
#include "GridKernelBody.inc"
}  // namespace escape_z

}  // namespace grid_sse2

// clang ignores GCC's target pragmas; it takes the same target as an
// attribute on every function of the block.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace grid_avx2 {

struct T {
    using V = __m256d;
    static constexpr int W = 4;
    static constexpr int kRegisters = 16;  // vector registers
    static constexpr unsigned kFull = 0xFu;
    static V Set1(double x) { return _mm256_set1_pd(x); }
    static V Load(const double* p) { return _mm256_load_pd(p); }
    static void Store(double* p, V v) { _mm256_store_pd(p, v); }
    static V Add(V a, V b) { return _mm256_add_pd(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V Insert(V v, int lane, double x)
    {
        const __m256i m =
            _mm256_cmpeq_epi64(_mm256_set1_epi64x(lane), _mm256_set_epi64x(3, 2, 1, 0));
        return _mm256_blendv_pd(v, Set1(x), _mm256_castsi256_pd(m));
    }
    static V Clear(V v, unsigned lanes)
    {
        const __m256i bits =
            _mm256_and_si256(_mm256_set1_epi64x(lanes), _mm256_set_epi64x(8, 4, 2, 1));
        const __m256i keep = _mm256_cmpeq_epi64(bits, _mm256_setzero_si256());
        return _mm256_and_pd(v, _mm256_castsi256_pd(keep));
    }
    static unsigned LessMask(V s, V four)
    {
        return (unsigned)_mm256_movemask_pd(_mm256_cmp_pd(s, four, _CMP_LT_OQ));
    }
    static unsigned EqualMask(V zr, V sr, V zi, V si)
    {
        return (unsigned)_mm256_movemask_pd(
            _mm256_and_pd(_mm256_cmp_pd(zr, sr, _CMP_EQ_OQ), _mm256_cmp_pd(zi, si, _CMP_EQ_OQ)));
    }
    static void Save(V zr, V zi, V now, double* sr, double* si, double* next, const double* start)
    {
        const V ns = Load(next);
        const V due = _mm256_cmp_pd(now, ns, _CMP_GE_OQ);
        Store(sr, _mm256_blendv_pd(Load(sr), zr, due));
        Store(si, _mm256_blendv_pd(Load(si), zi, due));
        Store(next, _mm256_blendv_pd(ns, Add(now, Sub(now, Load(start))), due));
    }
};
// The wide kernel for limits from kWideFromLimit, the narrow one below;
// each again with kEscapeZ.
constexpr bool kEscapeZ = false;
namespace wide {
constexpr int kVectors = 6;
#include "GridKernelBody.inc"
namespace escape_z {
constexpr bool kEscapeZ = true;
#include "GridKernelBody.inc"
}  // namespace escape_z
}  // namespace wide
namespace narrow {
constexpr int kVectors = 4;
#include "GridKernelBody.inc"
namespace escape_z {
constexpr bool kEscapeZ = true;
#include "GridKernelBody.inc"
}  // namespace escape_z
}  // namespace narrow

}  // namespace grid_avx2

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

namespace grid_avx512 {

struct T {
    using V = __m512d;
    static constexpr int W = 8;
    static constexpr int kRegisters = 32;  // vector registers
    static constexpr unsigned kFull = 0xFFu;
    static V Set1(double x) { return _mm512_set1_pd(x); }
    static V Load(const double* p) { return _mm512_load_pd(p); }
    static void Store(double* p, V v) { _mm512_store_pd(p, v); }
    static V Add(V a, V b) { return _mm512_add_pd(a, b); }
    static V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
    static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
    static V Insert(V v, int lane, double x)
    {
        return _mm512_mask_mov_pd(v, (__mmask8)(1u << lane), Set1(x));
    }
    static V Clear(V v, unsigned lanes) { return _mm512_maskz_mov_pd((__mmask8)~lanes, v); }
    static unsigned LessMask(V s, V four)
    {
        return (unsigned)_mm512_cmp_pd_mask(s, four, _CMP_LT_OQ);
    }
    static unsigned EqualMask(V zr, V sr, V zi, V si)
    {
        return (unsigned)(_mm512_cmp_pd_mask(zr, sr, _CMP_EQ_OQ) &
                          _mm512_cmp_pd_mask(zi, si, _CMP_EQ_OQ));
    }
    static void Save(V zr, V zi, V now, double* sr, double* si, double* next, const double* start)
    {
        const V ns = Load(next);
        const __mmask8 due = _mm512_cmp_pd_mask(now, ns, _CMP_GE_OQ);
        Store(sr, _mm512_mask_mov_pd(Load(sr), due, zr));
        Store(si, _mm512_mask_mov_pd(Load(si), due, zi));
        Store(next, _mm512_mask_mov_pd(ns, due, Add(now, Sub(now, Load(start)))));
    }
};
// The wide kernel for limits from kWideFromLimit, the narrow one below;
// each again with kEscapeZ.
constexpr bool kEscapeZ = false;
namespace wide {
constexpr int kVectors = 8;
#include "GridKernelBody.inc"
namespace escape_z {
constexpr bool kEscapeZ = true;
#include "GridKernelBody.inc"
}  // namespace escape_z
}  // namespace wide
namespace narrow {
constexpr int kVectors = 4;
#include "GridKernelBody.inc"
namespace escape_z {
constexpr bool kEscapeZ = true;
#include "GridKernelBody.inc"
}  // namespace escape_z
}  // namespace narrow

}  // namespace grid_avx512

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
