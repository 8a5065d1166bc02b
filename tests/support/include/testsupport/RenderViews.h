// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Render states built for the engine's tests (needs setscape_engine).

#include "engine/Grid.h"
#include "engine/RenderState.h"

#include <cstdint>

namespace engine_test {

// A state of `size` pixels showing `scale` around (cx, cy); everything else
// at its default.
inline RenderState Positioned(std::int32_t size, double scale, double cx, double cy)
{
    RenderState st;
    st.m_size = size;
    st.m_halfSize = size / 2;
    st.m_scale = scale;
    st.m_centerX = cx;
    st.m_centerY = cy;
    return st;
}

// A positioned state with its limit and colours, the colour steps worked out.
// The default colours are asymmetric with the high byte of one set, which
// catches channel and layout mix-ups.
inline RenderState View(std::int32_t size, double scale, double cx, double cy, std::int32_t maxIter,
                        COLORREF in = 0x7F123456, COLORREF out = 0x00ABCDEF)
{
    RenderState st = Positioned(size, scale, cx, cy);
    st.m_maxIter = maxIter;
    st.m_inColor = in;
    st.m_outColor = out;
    UpdateColorSteps(st);
    return st;
}

}  // namespace engine_test
