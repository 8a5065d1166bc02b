// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device pixel positions of the X server's pointer events. Under X, Qt
// hands widgets pointer positions rounded to whole logical pixels, so at a
// device pixel ratio other than 1 some device pixels cannot be told apart
// from the event alone. A native event filter keeps the positions the server
// sent (core events and XInput 2 device events, in pixels of the window they
// are reported to) for the view to look up by the event's time stamp.

#include <QAbstractNativeEventFilter>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

struct DevicePointerEvent {
    enum class Kind { Press, Release, Motion };
    Kind kind = Kind::Motion;
    std::uint32_t time = 0;    // the server's milliseconds
    std::uint32_t window = 0;  // the window the position is relative to
    std::uint32_t button = 0;  // X button number (1 left, 2 middle, 3 right, 4-7 wheel)
    double x = 0;              // device pixels from the window's top left
    double y = 0;
};

// Reads a pointer press, release or motion from the xcb event `event`
// (`size` bytes readable): a core event, or an XInput 2 device event when
// its extension is `xinputOpcode` (-1: none known). Empty for anything else.
std::optional<DevicePointerEvent> ParseDevicePointerEvent(const void* event, std::size_t size,
                                                          int xinputOpcode);

// Keeps the last pointer events of the X connection. Installed only where
// the program runs on X; elsewhere the view adds the positions of its
// window's own events, which keep the fractions Qt drops from the copies it
// hands the widgets.
class DevicePointerLog : public QAbstractNativeEventFilter {
public:
    DevicePointerLog();
    ~DevicePointerLog() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Records `event` as the newest.
    void Add(const DevicePointerEvent& event);
    // Whether the X connection's events are kept.
    bool Installed() const { return m_installed; }
    // The newest event of `kind` at `time` in `window` whose button is in
    // [firstButton, lastButton] (a motion's button is 0).
    std::optional<DevicePointerEvent> Find(DevicePointerEvent::Kind kind, std::uint32_t time,
                                           std::uint32_t window, std::uint32_t firstButton,
                                           std::uint32_t lastButton) const;

private:
    static constexpr std::size_t kKept = 32;
    std::array<DevicePointerEvent, kKept> m_events{};
    std::size_t m_count = 0;
    std::size_t m_next = 0;
    int m_xinputOpcode = -1;
    bool m_installed = false;
};
