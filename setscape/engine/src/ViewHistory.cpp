// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ViewHistory.h"

#include <bit>
#include <cstdint>

namespace {

bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

bool SamePosition(const ViewPosition& a, const ViewPosition& b)
{
    return SameBits(a.scale, b.scale) && SameBits(a.centerX, b.centerX) &&
           SameBits(a.centerY, b.centerY);
}

ViewPosition PositionOf(const RenderState& state)
{
    return {state.m_scale, state.m_centerX, state.m_centerY};
}

// Colours and iteration limit stay untouched, so the colour steps remain valid.
void ApplyPosition(RenderState& state, const ViewPosition& position)
{
    state.m_scale = position.scale;
    state.m_centerX = position.centerX;
    state.m_centerY = position.centerY;
}
