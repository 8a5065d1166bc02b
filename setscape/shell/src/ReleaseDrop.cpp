// SPDX-License-Identifier: GPL-3.0-or-later
#include "setscape/ReleaseDrop.h"

void EventClock::Observe(std::uint32_t eventTime, std::int64_t localMs)
{
    // Both clocks are read in whole milliseconds: one more keeps the estimate
    // at or below the truth.
    const std::uint32_t offset = eventTime - (std::uint32_t)localMs - 1u;
    const std::int32_t gain = (std::int32_t)(offset - m_offset);
    if (!m_known || gain > 0 || gain < -kRestartMs) {
        m_offset = offset;
        m_known = true;
    }
}

std::optional<std::uint32_t> EventClock::Now(std::int64_t localMs) const
{
    if (!m_known)
        return std::nullopt;
    return (std::uint32_t)localMs + m_offset;
}

void ReleaseDropper::RenderEnded(std::uint32_t end)
{
    for (Arm& arm : m_arms)
        arm = {true, end};
}

namespace {

// Made before `end` (an event stamped with the end's millisecond may have
// followed it), and not so long before that the 32-bit clock could have
// wrapped in between.
bool MadeBefore(std::uint32_t eventTime, std::uint32_t end)
{
    const std::uint32_t before = end - eventTime;
    return before > 0 && before < (1u << 30);
}

}  // namespace

bool ReleaseDropper::TakeRelease(MouseButton button, std::uint32_t eventTime)
{
    Arm& arm = m_arms[(std::size_t)button];
    if (!arm.armed)
        return false;
    arm.armed = false;
    return MadeBefore(eventTime, arm.end);
}

void NotchDropper::RenderEnded(std::uint32_t end)
{
    m_armed = true;
    m_end = end;
}

bool NotchDropper::Drops(std::uint32_t eventTime) const
{
    return m_armed && MadeBefore(eventTime, m_end);
}
