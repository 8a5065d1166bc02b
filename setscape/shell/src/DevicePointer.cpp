// SPDX-License-Identifier: GPL-3.0-or-later
#include "setscape/DevicePointer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// An XInput 2 device event as xcb hands it over: the wire event with xcb's
// full sequence number inserted after the first 32 bytes.
struct XiDeviceEvent {
    std::uint8_t responseType;
    std::uint8_t extension;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint16_t eventType;
    std::uint16_t deviceId;
    std::uint32_t time;
    std::uint32_t detail;
    std::uint32_t root;
    std::uint32_t event;
    std::uint32_t child;
    std::uint32_t fullSequence;
    std::int32_t rootX;  // 16.16 fixed point
    std::int32_t rootY;
    std::int32_t eventX;
    std::int32_t eventY;
};
// eventX sits at byte 40 on the wire and at 44 here, because the 4 inserted bytes come before it.
// The struct ends with eventY at 52 bytes, so whatever a device event carries after its position
// is never read.
static_assert(offsetof(XiDeviceEvent, eventX) == 44 && sizeof(XiDeviceEvent) == 52);

// A press, release or motion of `type`: core events and XInput 2 device
// events number them alike (4, 5 and 6).
std::optional<DevicePointerEvent> PointerEvent(unsigned type, std::uint32_t time,
                                               std::uint32_t window, std::uint32_t detail, double x,
                                               double y)
{
    DevicePointerEvent out;
    switch (type) {
    case 4: out.kind = DevicePointerEvent::Kind::Press; break;
    case 5: out.kind = DevicePointerEvent::Kind::Release; break;
    case 6: out.kind = DevicePointerEvent::Kind::Motion; break;
    default: return std::nullopt;
    }
    out.time = time;
    out.window = window;
    // The detail of a motion is not a button number, so it is stored as 0. A search for a motion
    // must therefore ask Find for the button range 0 to 0.
    out.button = out.kind == DevicePointerEvent::Kind::Motion ? 0 : detail;
    out.x = x;
    out.y = y;
    return out;
}
static_assert(XCB_BUTTON_PRESS == 4 && XCB_BUTTON_RELEASE == 5 && XCB_MOTION_NOTIFY == 6);

std::optional<DevicePointerEvent> ParseCore(const void* event, std::size_t size)
{
    // A shorter buffer would make the copy below read past its end.
    if (size < sizeof(xcb_button_press_event_t))
        return std::nullopt;
    // Press, release and motion share one layout.
    xcb_button_press_event_t e;
    // Copying into a local struct avoids assuming anything about the alignment of the caller's
    // buffer.
    std::memcpy(&e, event, sizeof e);
    // The top bit of the type marks an event sent by another client, and masking it off lets such
    // an event match 4, 5 or 6 too. Core coordinates are whole pixels, so x and y have no fraction
    // on this path.
    return PointerEvent(e.response_type & 0x7Fu, e.time, e.event, e.detail, e.event_x, e.event_y);
}

std::optional<DevicePointerEvent> ParseXi(const void* event, std::size_t size, int xinputOpcode)
{
    // A negative opcode means the server has no XInput, so no generic event can be one of its
    // device events.
    if (xinputOpcode < 0 || size < sizeof(XiDeviceEvent))
        return std::nullopt;
    XiDeviceEvent e;
    std::memcpy(&e, event, sizeof e);
    // Extensions share the generic event type and number their own events independently, so
    // eventType means a press, release or motion only once the extension matches.
    if (e.extension != xinputOpcode)
        return std::nullopt;
    // Dividing by 65536 turns 16.16 fixed point into pixels and keeps the fraction: 98304 becomes
    // 1.5.
    return PointerEvent(e.eventType, e.time, e.event, e.detail, e.eventX / 65536.0,
                        e.eventY / 65536.0);
}

// The major opcode of the XInput extension on the program's X connection,
// or -1.
int XinputOpcode(xcb_connection_t* connection)
{
    static const char kName[] = "XInputExtension";
    // The length leaves out the terminating zero: 16 bytes of array, 15 characters of name.
    const xcb_query_extension_cookie_t cookie =
        xcb_query_extension(connection, (std::uint16_t)(sizeof kName - 1), kName);
    // This waits for the server's answer. The reply is null when the request fails, and otherwise
    // belongs to the caller, hence the free below, which accepts null as well.
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
    const int opcode = reply && reply->present ? reply->major_opcode : -1;
    std::free(reply);
    return opcode;
}

}  // namespace

std::optional<DevicePointerEvent> ParseDevicePointerEvent(const void* event, std::size_t size,
                                                          int xinputOpcode)
{
    if (!event || size < 1)
        return std::nullopt;
    const std::uint8_t type = *static_cast<const std::uint8_t*>(event) & 0x7F;
    if (type == XCB_GE_GENERIC)
        return ParseXi(event, size, xinputOpcode);
    // Every other type goes this way, key events included; PointerEvent turns away what is not 4,
    // 5 or 6.
    return ParseCore(event, size);
}

DevicePointerLog::DevicePointerLog()
{
    // The interface is null when Qt does not run on X11. The constructor then returns without a
    // filter, and the view adds pointer events itself through Add.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    // The opcode is stored before the filter goes in, so the first event that arrives can already
    // be matched against it.
    m_xinputOpcode = XinputOpcode(x11->connection());
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_installed = true;
}

DevicePointerLog::~DevicePointerLog()
{
    // The log may outlive the application object, in which case there is nothing left to remove
    // the filter from.
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool DevicePointerLog::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // The cast below holds only for messages of this type; other platforms pass different
    // structures through the same hook.
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // A core event is 32 bytes; a generic event carries 4 * length more.
    std::size_t size = 32;
    // The extra 4 bytes are xcb's inserted sequence number. A length of 4 gives 32 + 4 + 16 = 52,
    // just enough for an XiDeviceEvent.
    if ((event->response_type & 0x7F) == XCB_GE_GENERIC)
        size += 4 + 4 * (std::size_t) reinterpret_cast<const xcb_ge_event_t*>(event)->length;
    if (const auto pointer = ParseDevicePointerEvent(message, size, m_xinputOpcode))
        Add(*pointer);
    // False lets Qt go on to handle the event, since the log merely watches.
    return false;
}

void DevicePointerLog::Add(const DevicePointerEvent& event)
{
    // The events form a ring: m_next is the slot to write, and once kKept events are held each new
    // one replaces the oldest.
    m_events[m_next] = event;
    m_next = (m_next + 1) % kKept;
    if (m_count < kKept)
        ++m_count;
}

std::optional<DevicePointerEvent> DevicePointerLog::Find(DevicePointerEvent::Kind kind,
                                                         std::uint32_t time, std::uint32_t window,
                                                         std::uint32_t firstButton,
                                                         std::uint32_t lastButton) const
{
    for (std::size_t i = 1; i <= m_count; ++i) {
        // Walks from the newest event back to the oldest. Adding kKept first keeps the unsigned
        // subtraction from wrapping: with m_next 0 and i 1 the index is kKept - 1.
        const DevicePointerEvent& e = m_events[(m_next + kKept - i) % kKept];
        if (e.kind == kind && e.time == time && e.window == window && e.button >= firstButton &&
            e.button <= lastButton)
            return e;
    }
    return std::nullopt;
}
