#pragma once
// The picture grid: size x size colours, rows from the top, columns from the
// left, each pixel EscapeCount then ShadeForCount. RenderGrid is the fast path
// and must give exactly the colours of RenderGridLiteral for every input.

#include "engine/EscapeTime.h"
#include "engine/RenderState.h"

#include <cstddef>
#include <cstdint>

// How a pixel is stored in the output buffer.
enum class PixelLayout {
    Colorref,  // 0x00BBGGRR
    Argb32,    // 0xFFRRGGBB, QImage::Format_RGB32
};

// Everything a render reads from the state, taken once at its start.
struct GridRequest {
    FrameValues frame;
    std::int32_t size = 0;
    std::int32_t maxIter = 0;
    ColorSteps steps;
    COLORREF outColor = 0;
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

// The fast path: the same colours, computed on all cores.
void RenderGrid(const GridRequest& request, const GridOutput& out);
