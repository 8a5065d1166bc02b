// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The render state of the viewer: the region shown, the colour ramp and the
// picture size. The view window derives from it and adds the off-screen
// picture (m_bitmap, m_memDC) after these members.

#include "engine/Coloring.h"
#include "engine/Colorref.h"

#include <cstdint>

struct RenderState {
    bool m_noPicture = true;  // until the first render begins; never set again
    double m_scale = 2.0;     // half the edge of the region, in plane units
    double m_centerX = 0.0;
    double m_centerY = 0.0;
    double m_stepR = 0.0;  // colour steps per iteration, derived by UpdateColorSteps
    double m_stepG = 0.0;
    double m_stepB = 0.0;
    std::int32_t m_maxIter = 200;
    std::int32_t m_size = 400;      // picture edge in pixels, 128..1024
    std::int32_t m_halfSize = 200;  // m_size / 2, truncating
    std::int32_t m_zoomRate = 3;
    std::int32_t m_force24 = 1;  // non-zero: save 16/32-bit pictures as 24-bit
    COLORREF m_inColor = 0x00400040;
    COLORREF m_outColor = 0x00C0C0C0;
    ColoringMode m_coloring = ColoringMode::Linear;  // the "Coloring" setting
};

// Sets m_stepR/G/B from m_inColor, m_outColor and m_maxIter.
void UpdateColorSteps(RenderState& state);
