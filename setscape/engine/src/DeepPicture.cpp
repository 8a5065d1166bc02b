// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DeepPicture.h"

#include "engine/RenderState.h"

#include <algorithm>
#include <limits>
#include <vector>

// Until the perturbation renderer is linked in, a deep spot is drawn by the
// exact renderer at its nearest doubles: the same region, streaking below
// doubles' digits.
bool DrawDeepSpot(const DeepSpot& spot, ColoringMode mode, std::int32_t size, const GridOutput& out,
                  std::string* /*error*/)
{
    const DoubleView d = DeepPositionToDoubles(spot.view);
    RenderState state;
    state.m_noPicture = false;
    state.m_scale = d.scale;
    state.m_centerX = d.centerX;
    state.m_centerY = d.centerY;
    state.m_size = size;
    state.m_halfSize = size / 2;
    state.m_maxIter = (std::int32_t)std::clamp<std::int64_t>(
        spot.maxIter, 0, std::numeric_limits<std::int32_t>::max());
    state.m_inColor = spot.inColor;
    state.m_outColor = spot.outColor;
    state.m_coloring = mode;
    UpdateColorSteps(state);
    RenderGrid(GridRequestFrom(state), out);
    return true;
}
