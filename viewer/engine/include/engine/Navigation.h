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
