// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Navigation by clicks and the two view commands, as operations on the render
// state. Each one leaves the state ready for a render; the caller renders.

#include "engine/RenderState.h"

#include <cstdint>

enum class MouseButton { Left, Right, Middle };

// A button released at (x, y) in picture pixels: before the first picture the
// full view; otherwise re-centre on the point with the old scale, then zoom
// in (left), out (right) or not at all (middle) by m_zoomRate.
void ApplyClick(RenderState& state, MouseButton button, std::int32_t x, std::int32_t y);

// Start/Restart: the full view; nothing else changes.
void RestartView(RenderState& state);

// The two ways a wheel turns, as the user feels them.
enum class WheelNotch { Away, Toward };

// One wheel notch over picture pixel (x, y): before the first picture the
// full view; otherwise the scale a left (away) or right (toward) release
// gives, with the centre moved so that the plane point the renderer drew at
// (x, y) is drawn at (x, y) again.
void ApplyWheelNotch(RenderState& state, WheelNotch notch, std::int32_t x, std::int32_t y);

// Adds wheel angle deltas (eighths of a degree, 120 to a notch, positive
// away from the user) up to whole notches, as a touchpad's small deltas come.
class WheelAccumulator {
public:
    static constexpr std::int32_t kNotchDelta = 120;

    // Adds `delta` and returns the whole notches it completes, positive away
    // from the user; what is left over waits for the next delta.
    std::int64_t Add(std::int32_t delta);
    // Forgets a partial notch.
    void Reset() { m_rest = 0; }
    // The partial notch waiting, in the range -119..119.
    std::int32_t Rest() const { return (std::int32_t)m_rest; }

private:
    std::int64_t m_rest = 0;
};
