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

void ApplyPosition(RenderState& state, const ViewPosition& position)
{
    state.m_scale = position.scale;
    state.m_centerX = position.centerX;
    state.m_centerY = position.centerY;
}

void ViewHistory::Visit(const ViewPosition& position)
{
    if (!m_positions.empty()) {
        if (SamePosition(m_positions[m_current], position))
            return;
        m_positions.erase(m_positions.begin() + (std::ptrdiff_t)m_current + 1, m_positions.end());
    }
    m_positions.push_back(position);
    if (m_positions.size() > kCapacity)
        m_positions.pop_front();
    m_current = m_positions.size() - 1;
}

std::optional<ViewPosition> ViewHistory::Back()
{
    if (!CanGoBack())
        return std::nullopt;
    return m_positions[--m_current];
}

std::optional<ViewPosition> ViewHistory::Forward()
{
    if (!CanGoForward())
        return std::nullopt;
    return m_positions[++m_current];
}
