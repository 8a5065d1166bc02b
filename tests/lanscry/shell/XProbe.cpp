// SPDX-License-Identifier: GPL-3.0-or-later
#include "XProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <bit>

// Asks the X server directly, over an Xlib connection of its own, what is on the screen, and can
// ask a window to close. The constructor opens the connection and checks for XFixes, and the
// destructor closes it. Only the cursor picture needs XFixes; the other calls need just the
// display. Without what they need, calls return an empty result or false.
struct XProbe::Connection {
    Display* display = nullptr;
    bool fixes = false;
};

XProbe::XProbe() : m_x(new Connection)
{
    m_x->display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 2, minor = 0;
    // The checks stop at the first failure, so a null display never reaches XFixes. The version
    // query must precede other XFixes requests; it overwrites `major`.
    m_x->fixes = m_x->display && XFixesQueryExtension(m_x->display, &event, &error) &&
                 XFixesQueryVersion(m_x->display, &major, &minor) && major >= 1;
}

XProbe::~XProbe()
{
    if (m_x->display)
        XCloseDisplay(m_x->display);
    delete m_x;
}

bool XProbe::Usable() const
{
    return m_x->display && m_x->fixes;
}

CursorPicture XProbe::Cursor() const
{
    CursorPicture picture;
    if (!Usable())
        return picture;
    XFixesCursorImage* image = XFixesGetCursorImage(m_x->display);
    if (!image)
        return picture;
    picture.width = image->width;
    picture.height = image->height;
    picture.xhot = image->xhot;
    picture.yhot = image->yhot;
    // Xlib hands the 32-bit pixels out in unsigned longs.
    const std::size_t count = std::size_t(image->width) * image->height;
    picture.argb.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        picture.argb.push_back(std::uint32_t(image->pixels[i]));
    // The pixels share the image's allocation, so they are copied out before this one free.
    XFree(image);
    return picture;
}

QImage XProbe::Grab(const QRect& area) const
{
    if (!m_x->display || area.isEmpty())
        return QImage();
    const Window root = DefaultRootWindow(m_x->display);
    // `area` is in root coordinates and must lie within the screen, or the server answers
    // BadMatch.
    XImage* image = XGetImage(m_x->display, root, area.x(), area.y(), unsigned(area.width()),
                              unsigned(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return QImage();
    // Each channel's mask gives its place in the pixel value.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        // A zero mask would make the shift too wide and `top` zero, a division by zero.
        if (mask == 0)
            return 0;
        const int shift = std::countr_zero(mask);
        const unsigned long top = mask >> shift;
        // Scales to 0..255: mask 0xF800 gives shift 11 and top 31, so pixel 0x8000 gives 16 * 255
        // / 31 = 131.
        return int(((pixel & mask) >> shift) * 255 / top);
    };
    QImage out(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            line[x] = qRgb(channel(p, image->red_mask), channel(p, image->green_mask),
                           channel(p, image->blue_mask));
        }
    }
    XDestroyImage(image);
    return out;
}

bool XProbe::Viewable(unsigned long id) const
{
    if (!m_x->display)
        return false;
    // A window destroyed meanwhile raises BadWindow: no output, false.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes attributes{};
    const Status ok = XGetWindowAttributes(m_x->display, Window(id), &attributes);
    // The handler is process-wide, so outstanding errors are drained before the previous one
    // returns.
    XSync(m_x->display, False);
    XSetErrorHandler(previous);
    // IsViewable also requires every ancestor to be mapped; a covered window still counts.
    return ok && attributes.map_state == IsViewable;
}

bool XProbe::SendDeleteWindow(unsigned long id) const
{
    if (!m_x->display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(id);
    event.xclient.message_type = XInternAtom(m_x->display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(m_x->display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    const Status sent = XSendEvent(m_x->display, Window(id), False, NoEventMask, &event);
    XSync(m_x->display, False);
    // Nonzero means the event was sent, not that the window has closed.
    return sent != 0;
}
