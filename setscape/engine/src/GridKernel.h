// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fast path's kernels: one per instruction set (two for AVX2 and
// AVX-512), the same algorithm in each (GridKernelBody.inc), fed with pixels
// from a shared list of row segments, taken a chunk at a time, so that a
// thread's vector lanes are refilled soon after their pixels finish.

#include "engine/Grid.h"

#include <atomic>
#include <cstdint>

// A run of pixels [x0, x1) of one row.
struct GridSegment {
    double ci;           // the row's imaginary part
    std::uint32_t* row;  // the row's first pixel in the output
    std::int32_t x0;
    std::int32_t x1;
};

struct KernelJob {
    const double* columnReal = nullptr;  // cr of each column
    const GridSegment* segments = nullptr;
    std::int32_t segmentCount = 0;
    std::atomic<std::int32_t>* nextSegment = nullptr;
    // Segments taken from the list at once: at most chunkSegments, and at
    // most a quarter of those left divided among the threads.
    std::int32_t chunkSegments = 1;
    std::int32_t aloneChunkSegments = 1;  // the most while helpers may still join
    std::int32_t threads = 1;
    std::int32_t limit = 0;  // at least 2
    ColorSteps steps;
    COLORREF outColor = 0;
    PixelLayout layout = PixelLayout::Colorref;
    bool cycleCheck = true;
    const std::uint32_t* shades = nullptr;  // stored pixel of each count 0..limit, or null
    // Without a table: store each pixel's count itself, which the caller
    // colours afterwards (the count modes other than Linear), not its ramp
    // colour.
    bool writeCounts = false;
    // Read by the kernels with kEscapeZ (Smooth), which colour every pixel.
    ColoringMode coloring = ColoringMode::Linear;
    COLORREF inColor = 0;
};

struct KernelResult {
    std::int64_t cyclesFound = 0;
    std::int64_t pixels = 0;
};

// Called by a kernel each time before it takes segments from the list (the calling
// thread uses it to decide when helpers are worth waking).
struct SegmentHook {
    void (*taken)(void* context) = nullptr;
    void* context = nullptr;
    // While this points at true, no other thread takes segments: the
    // counter is then read and written without an atomic addition.
    const bool* alone = nullptr;
};

using KernelFunction = KernelResult (*)(const KernelJob& job, const SegmentHook* hook);

// From this limit on, the AVX-512 and AVX2 kernels keep more than four
// vectors in flight (eight and six). Below it most pixels live for a few
// dozen iterations, lanes are refilled all the time, and more vectors only
// make each refill dearer: four do better there.
constexpr std::int32_t kWideFromLimit = 1000;

// Each kernel's namespace defines Run and the count of vectors it keeps in
// flight.
#define QM_GRID_KERNEL(NAMESPACE)                                                                  \
    namespace NAMESPACE {                                                                          \
    KernelResult Run(const KernelJob& job, const SegmentHook* hook);                               \
    int VectorsInFlight();                                                                         \
    }

QM_GRID_KERNEL(grid_scalar)
QM_GRID_KERNEL(grid_sse2)
// The AVX2 and AVX-512 kernels come twice: wide for limits from
// kWideFromLimit, narrow (four vectors) below.
QM_GRID_KERNEL(grid_avx2::wide)
QM_GRID_KERNEL(grid_avx2::narrow)
QM_GRID_KERNEL(grid_avx512::wide)
QM_GRID_KERNEL(grid_avx512::narrow)
// Each again for Smooth, which colours by the escape z.
QM_GRID_KERNEL(grid_scalar::escape_z)
QM_GRID_KERNEL(grid_sse2::escape_z)
QM_GRID_KERNEL(grid_avx2::wide::escape_z)
QM_GRID_KERNEL(grid_avx2::narrow::escape_z)
QM_GRID_KERNEL(grid_avx512::wide::escape_z)
QM_GRID_KERNEL(grid_avx512::narrow::escape_z)

#undef QM_GRID_KERNEL
