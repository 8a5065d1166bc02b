// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RenderState.h"

#include "engine/EscapeTime.h"

// Recomputes the stored colour steps, which go stale whenever either colour or the iteration limit
// changes.
void UpdateColorSteps(RenderState& state)
{
    const ColorSteps steps = ComputeColorSteps(state.m_inColor, state.m_outColor, state.m_maxIter);
    state.m_stepR = steps.r;
    state.m_stepG = steps.g;
    state.m_stepB = steps.b;
}
