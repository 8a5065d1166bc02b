// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The positions the view has shown in this run, for Back and Forward. A
// position is the scale and the centre; two positions are equal when their
// bits are (so a NaN equals its own bits, and 0.0 differs from -0.0).

#include "engine/RenderState.h"

#include <cstddef>
#include <deque>
#include <optional>

struct ViewPosition {
    double scale = 2.0;
    double centerX = 0.0;
    double centerY = 0.0;
};

bool SamePosition(const ViewPosition& a, const ViewPosition& b);

ViewPosition PositionOf(const RenderState& state);
// Sets m_scale, m_centerX and m_centerY; nothing else changes.
void ApplyPosition(RenderState& state, const ViewPosition& position);

// The positions of one kind (any type with a SamePosition overload),
// in the order shown.
template <class Position> class PositionHistory {
public:
    static constexpr std::size_t kCapacity = 1000;

    // A move to `position`: the positions after the current one are dropped
    // and `position` becomes the current one, unless it equals the current
    // one. Past kCapacity the oldest position is dropped.
    void Visit(const Position& position)
    {
        if (!m_positions.empty()) {
            if (SamePosition(m_positions[m_current], position))
                return;
            m_positions.erase(m_positions.begin() + (std::ptrdiff_t)m_current + 1,
                              m_positions.end());
        }
        m_positions.push_back(position);
        if (m_positions.size() > kCapacity)
            m_positions.pop_front();
        m_current = m_positions.size() - 1;
    }

    bool CanGoBack() const { return m_current > 0; }
    bool CanGoForward() const { return m_current + 1 < m_positions.size(); }
    // The position before (after) the current one, which becomes current;
    // empty, and nothing changed, when there is none.
    std::optional<Position> Back()
    {
        if (!CanGoBack())
            return std::nullopt;
        return m_positions[--m_current];
    }
    std::optional<Position> Forward()
    {
        if (!CanGoForward())
            return std::nullopt;
        return m_positions[++m_current];
    }

    bool Empty() const { return m_positions.empty(); }
    std::size_t Size() const { return m_positions.size(); }
    // The current position; only when not Empty().
    const Position& Current() const { return m_positions[m_current]; }

private:
    std::deque<Position> m_positions;
    std::size_t m_current = 0;  // index into m_positions when not empty
};

using ViewHistory = PositionHistory<ViewPosition>;
