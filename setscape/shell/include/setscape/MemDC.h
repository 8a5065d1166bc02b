// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drawing side of the view's off-screen picture: it draws into the bitmap
// selected into it (a QImage of Format_RGB32) and gives the grid renderer that
// bitmap's rows.

#include "engine/Colorref.h"
#include "engine/Grid.h"

#include <QImage>
#include <QRect>

class MemDC {
public:
    // Selects `bitmap` (not owned; may be null) and returns the previous one.
    QImage* SelectObject(QImage* bitmap);
    QImage* GetBitmap() const { return m_bitmap; }

    // Fills `r`, clipped to the bitmap, with `color`. Without a usable bitmap
    // nothing is drawn.
    void FillSolidRect(const QRect& r, COLORREF color);

    // The rows of a size x size grid in the selected bitmap as Argb32 pixels;
    // rowCount 0 (nothing drawn) when no bitmap of that size in Format_RGB32
    // is selected.
    GridOutput GridTarget(std::int32_t size);

private:
    QImage* m_bitmap = nullptr;
};
