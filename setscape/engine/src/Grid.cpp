// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Grid.h"

GridRequest GridRequestFrom(const RenderState& state)
{
    GridRequest r;
    r.frame = ComputeFrameValues(state.m_halfSize, state.m_scale, state.m_centerX, state.m_centerY);
    r.size = state.m_size;
    r.maxIter = state.m_maxIter;
    r.steps = {state.m_stepR, state.m_stepG, state.m_stepB};
    r.outColor = state.m_outColor;
    return r;
}

GridRequest GridRequestFrom(const RenderState& state, std::int32_t width, std::int32_t height)
{
    GridRequest r = GridRequestFrom(state);
    r.frame = ComputeRectFrameValues(width / 2, height / 2, state.m_scale, state.m_centerX,
                                     state.m_centerY);
    r.size = 0;
    r.width = width;
    r.height = height;
    return r;
}

GridOutput WholeGrid(const GridRequest& request, std::uint32_t* pixels, PixelLayout layout)
{
    return {pixels, GridWidth(request), layout, 0, GridHeight(request)};
}

namespace {

void RenderRow(const GridRequest& request, const GridOutput& out, std::int32_t y)
{
    std::uint32_t* row = out.pixels + (std::ptrdiff_t)(y - out.firstRow) * out.strideInPixels;
    const double ci = RowImaginary(y, request.frame);
    const std::int32_t width = GridWidth(request);
    for (std::int32_t x = 0; x < width; ++x) {
        const double cr = ColumnReal(x, request.frame);
        const std::int32_t k = EscapeCount(cr, ci, request.maxIter);
        row[x] = StoredPixel(ShadeForCount(k, request.steps, request.outColor), out.layout);
    }
}

}  // namespace

void RenderGridLiteral(const GridRequest& request, const GridOutput& out)
{
    for (std::int32_t y = out.firstRow; y < out.firstRow + out.rowCount; ++y)
        RenderRow(request, out, y);
}
