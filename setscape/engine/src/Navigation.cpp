// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Navigation.h"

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
    ApplyClick(state, notch == WheelNotch::Away ? MouseButton::Left : MouseButton::Right, x, y);
}

std::int64_t WheelAccumulator::Add(std::int32_t delta)
{
    m_rest += delta;
    // Truncation toward zero keeps the rest's sign that of the motion.
    const std::int64_t notches = m_rest / kNotchDelta;
    m_rest -= notches * kNotchDelta;
    return notches;
}
