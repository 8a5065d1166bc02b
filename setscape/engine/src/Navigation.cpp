// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Navigation.h"

#include "engine/EscapeTime.h"

void ApplyClick(RenderState& state, MouseButton button, std::int32_t x, std::int32_t y)
{
    if (state.m_noPicture) {
        RestartView(state);
        return;
    }
    const double s = state.m_scale;
    const double h = (double)state.m_halfSize;
    state.m_centerX = ((((double)x * s) / h) - s) + state.m_centerX;
    state.m_centerY = (s - (((double)y * s) / h)) + state.m_centerY;
    switch (button) {
    case MouseButton::Left: state.m_scale = s / (double)state.m_zoomRate; break;
    case MouseButton::Right: state.m_scale = (double)state.m_zoomRate * s; break;
    case MouseButton::Middle: break;
    }
}

void RestartView(RenderState& state)
{
    state.m_scale = 2.0;
    state.m_centerY = 0.0;
    state.m_centerX = 0.0;
}

void ApplyWheelNotch(RenderState& state, WheelNotch notch, std::int32_t x, std::int32_t y)
{
    if (state.m_noPicture) {
        RestartView(state);
        return;
    }
    const double s = state.m_scale;
    // The point the renderer drew at (x, y).
    const FrameValues old =
        ComputeFrameValues(state.m_halfSize, s, state.m_centerX, state.m_centerY);
    const double re = ColumnReal(x, old);
    const double im = RowImaginary(y, old);
    const double n =
        notch == WheelNotch::Away ? s / (double)state.m_zoomRate : (double)state.m_zoomRate * s;
    // The centre that puts that point back at (x, y) at the new scale.
    const double q = (double)state.m_halfSize / n;
    state.m_centerX = (re - ((double)x / q)) + n;
    state.m_centerY = (im + ((double)y / q)) - n;
    state.m_scale = n;
}

std::int64_t WheelAccumulator::Add(std::int32_t delta)
{
    m_rest += delta;
    // Truncation toward zero keeps the rest's sign that of the motion.
    const std::int64_t notches = m_rest / kNotchDelta;
    m_rest -= notches * kNotchDelta;
    return notches;
}
