// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dropping the button releases made while a render ran. Qt delivers them
// after the render returns, mixed with later ones, so they are told apart by
// the time each input event carries (the window system's milliseconds, 32
// bits, wrapping) against the time the render ended.

#include "engine/Navigation.h"

#include <array>
#include <cstdint>
#include <optional>

// Maps the local monotonic clock to event time. The offset kept is the largest
// (event time - local time of receipt) seen: an event is never stamped later
// than it arrives, so the estimate of "now" is never later than the truth.
class EventClock {
public:
    // An input event stamped `eventTime` arrived when the local clock read `localMs`.
    void Observe(std::uint32_t eventTime, std::int64_t localMs);
    // Event time at local time `localMs`, at the latest; empty before any event.
    std::optional<std::uint32_t> Now(std::int64_t localMs) const;

    // An estimate more than this far below the kept one means the event clock
    // was restarted; the kept offset is then replaced.
    static constexpr std::int32_t kRestartMs = 60000;

private:
    bool m_known = false;
    std::uint32_t m_offset = 0;
};

// After a render that ended at event time `end`, the next release of each
// button is dropped if it was made before `end`; a later one is handled. Each
// render drops at most one release of each button.
class ReleaseDropper {
public:
    void RenderEnded(std::uint32_t end);
    // True when this release is dropped. Every release disarms its button.
    bool TakeRelease(MouseButton button, std::uint32_t eventTime);

private:
    struct Arm {
        bool armed = false;
        std::uint32_t end = 0;
    };
    std::array<Arm, 3> m_arms{};
};

// Wheel notches made while a render ran are all dropped, so that a burst of
// them never queues a chain of renders: after a render that ended at event
// time `end`, every wheel event made before `end` is dropped.
class NotchDropper {
public:
    void RenderEnded(std::uint32_t end);
    // True when a wheel event made at `eventTime` is dropped.
    bool Drops(std::uint32_t eventTime) const;

private:
    bool m_armed = false;
    std::uint32_t m_end = 0;
};
