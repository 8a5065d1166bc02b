// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Grid.h"

#include <algorithm>

// Gathers what the renderers read into one value. The frame is the square one, derived from
// m_halfSize, while the pixel count per side comes from m_size.
GridRequest GridRequestFrom(const RenderState& state)
{
    GridRequest r;
    r.frame = ComputeFrameValues(state.m_halfSize, state.m_scale, state.m_centerX, state.m_centerY);
    r.size = state.m_size;
    r.maxIter = state.m_maxIter;
    r.steps = {state.m_stepR, state.m_stepG, state.m_stepB};
    r.outColor = state.m_outColor;
    r.inColor = state.m_inColor;
    r.coloring = state.m_coloring;
    return r;
}

GridOutput WholeGrid(const GridRequest& request, std::uint32_t* pixels, PixelLayout layout)
{
    // The stride equals the row length, so rows lie back to back and pixels must hold size * size
    // entries.
    return {pixels, request.size, layout, 0, request.size};
}

namespace {

// A row in a mode other than Linear: the escape state of each pixel, then
// its colour.
void RenderColoredRow(const GridRequest& request, std::uint32_t* row, double ci, PixelLayout layout)
{
    for (std::int32_t x = 0; x < request.size; ++x) {
        const double cr = ColumnReal(x, request.frame);
        // A negative limit is raised to 0 for the orbit.
        const EscapeState e = EscapeOrbit(cr, ci, std::max(request.maxIter, 0));
        double smooth = 0.0;
        // Only pixels that stopped before the limit get a smooth value; the others pass 0.0.
        if (request.coloring == ColoringMode::Smooth && e.k < request.maxIter)
            smooth = SmoothEscapeValue(e.k, e.zr, e.zi, cr, ci);
        row[x] = StoredPixel(ColorOfPixel(request.coloring, e.k, request.maxIter, smooth,
                                          request.inColor, request.outColor),
                             layout);
    }
}

void RenderRow(const GridRequest& request, const GridOutput& out, std::int32_t y)
{
    // The buffer starts at firstRow, not at grid row 0: y = 102 with firstRow 100 and stride 512
    // starts at pixel 1024. Widening before the multiplication keeps large offsets from
    // overflowing 32 bits.
    std::uint32_t* row = out.pixels + (std::ptrdiff_t)(y - out.firstRow) * out.strideInPixels;
    const double ci = RowImaginary(y, request.frame);
    if (request.coloring != ColoringMode::Linear) {
        RenderColoredRow(request, row, ci, out.layout);
        return;
    }
    for (std::int32_t x = 0; x < request.size; ++x) {
        const double cr = ColumnReal(x, request.frame);
        const std::int32_t k = EscapeCount(cr, ci, request.maxIter);
        row[x] = StoredPixel(ShadeForCount(k, request.steps, request.outColor), out.layout);
    }
}

}  // namespace

void RenderGridLiteral(const GridRequest& request, const GridOutput& out)
{
    // Here y counts rows of the whole grid, so a band gets the same ci values as a full render.
    for (std::int32_t y = out.firstRow; y < out.firstRow + out.rowCount; ++y)
        RenderRow(request, out, y);
}
