// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture grid: size x size colours, rows from the top, columns from the
// left, each pixel EscapeCount then ShadeForCount, or in another colouring
// mode its ColorOfPixel (Coloring.h). RenderGrid is the fast path and must
// give exactly the colours of RenderGridLiteral for every input.

#include "engine/Coloring.h"
#include "engine/EscapeTime.h"
#include "engine/RenderState.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// How a pixel is stored in the output buffer.
enum class PixelLayout {
    Colorref,  // 0x00BBGGRR
    Argb32,    // 0xFFRRGGBB, QImage::Format_RGB32
};

// The stored form of colour c in `layout`.
inline std::uint32_t StoredPixel(COLORREF c, PixelLayout layout)
{
    return layout == PixelLayout::Colorref ? c : ColorrefToArgb(c);
}

// Everything a render reads from the state, taken once at its start.
struct GridRequest {
    FrameValues frame;
    std::int32_t size = 0;
    std::int32_t maxIter = 0;
    ColorSteps steps;
    COLORREF outColor = 0;
    COLORREF inColor = 0;  // read by the modes other than Linear
    ColoringMode coloring = ColoringMode::Linear;
};

GridRequest GridRequestFrom(const RenderState& state);

// Output rows [firstRow, firstRow + rowCount) of the grid into `pixels`, whose
// row r (counted from firstRow) starts at pixels + r * strideInPixels.
struct GridOutput {
    std::uint32_t* pixels = nullptr;
    std::ptrdiff_t strideInPixels = 0;
    PixelLayout layout = PixelLayout::Colorref;
    std::int32_t firstRow = 0;
    std::int32_t rowCount = 0;
};

// A GridOutput covering the whole grid of `request` in a tightly packed buffer.
GridOutput WholeGrid(const GridRequest& request, std::uint32_t* pixels,
                     PixelLayout layout = PixelLayout::Colorref);

// The literal algorithm, one thread, pixel by pixel: the reference.
void RenderGridLiteral(const GridRequest& request, const GridOutput& out);

// Instruction sets the fast path has kernels for, narrowest first.
enum class GridTarget {
    Auto,    // the widest one this processor supports
    Scalar,  // plain double arithmetic, four independent pixels per thread
    Sse2,    // 2 lanes per vector (the x86-64 baseline)
    Avx2,    // 4 lanes per vector
    Avx512,  // 8 lanes per vector (AVX-512F)
};

// Whether this processor runs `target` (Auto and the baseline targets always).
bool GridTargetSupported(GridTarget target);
// The target Auto stands for on this processor.
GridTarget WidestGridTarget();
const char* GridTargetName(GridTarget target);
// The independent vectors each thread keeps in flight on `target` (Auto:
// the widest) for renders with the iteration limit `limit`, and the lanes
// of each.
int GridVectorsInFlight(GridTarget target, std::int32_t limit);
int GridTargetLanes(GridTarget target);

// What the fast path did, for tests and measurements.
struct GridStats {
    std::int64_t cyclesFound = 0;  // pixels finished by an exact orbit repetition
    std::int32_t copiedRows = 0;   // rows copied from a row with the same or negated ci
    std::int32_t threadsUsed = 0;  // threads that computed at least one pixel
};

// Choices for tests and benchmarks; the defaults are what the programs use.
struct GridOptions {
    GridTarget target = GridTarget::Auto;
    std::int32_t threads = 0;    // 0: all processors this process may run on; 1: caller only
    bool cycleCheck = true;      // exact orbit-repetition shortcut
    bool rowCopies = true;       // exact row-mirroring shortcut
    GridStats* stats = nullptr;  // filled in when not null
    // When not null, the rows of `out` done so far, for another thread to
    // poll while the render runs: raised as the kernels take their work (a
    // row copied from another counts with it), never above the rows handed
    // out, and out.rowCount when RenderGrid returns. The pixels are the same
    // with or without it.
    std::atomic<std::int32_t>* rowsDone = nullptr;
};

// The fast path: the same colours, computed with SIMD on all cores. Returns
// after every pixel of `out` is written; no thread touches `out` afterwards.
void RenderGrid(const GridRequest& request, const GridOutput& out);
void RenderGrid(const GridRequest& request, const GridOutput& out, const GridOptions& options);
