// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the X server shows and what a window manager sends, read and sent on
// a connection of the test's own (Xlib): the cursor on the screen
// (XFixesGetCursorImage), pixels of the root window, whether a window is
// mapped, and the WM_DELETE_WINDOW message of a close button. The Xlib
// headers stay in XProbe.cpp: their macros clash with Qt's names.

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

// The cursor's picture as the server shows it.
struct CursorPicture {
    int width = 0;
    int height = 0;
    int xhot = 0;
    int yhot = 0;
    std::vector<std::uint32_t> argb;

    bool operator==(const CursorPicture&) const = default;
};

class XProbe {
public:
    XProbe();
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    // The display of $DISPLAY is open and has the XFIXES extension.
    bool Usable() const;

    // The cursor shown now (where the pointer is); empty when unreadable.
    CursorPicture Cursor() const;
    // The root window's pixels in `area` (screen coordinates), as RGB32.
    QImage Grab(const QRect& area) const;
    // Whether window `id` is mapped and viewable.
    bool Viewable(unsigned long id) const;
    // Sends window `id` the WM_PROTOCOLS message WM_DELETE_WINDOW, as a
    // window manager does for its close button.
    bool SendDeleteWindow(unsigned long id) const;

private:
    struct Connection;
    Connection* m_x;
};
