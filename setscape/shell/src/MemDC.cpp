// SPDX-License-Identifier: GPL-3.0-or-later
#include "setscape/MemDC.h"

// Gives drawing code access to the pixels of a selected QImage. SelectObject returns the previous
// image so a caller can put it back; the image must outlive its selection. FillSolidRect paints
// it, and GridTarget describes its memory to the grid renderer.
QImage* MemDC::SelectObject(QImage* bitmap)
{
    QImage* old = m_bitmap;
    m_bitmap = bitmap;
    return old;
}

void MemDC::FillSolidRect(const QRect& r, COLORREF color)
{
    if (!m_bitmap || m_bitmap->isNull())
        return;
    // Clipping keeps the writes inside the image; an empty overlap runs no loop.
    const QRect area = r & m_bitmap->rect();
    const std::uint32_t argb = ColorrefToArgb(color);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(m_bitmap->scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            row[x] = argb;
    }
}

GridOutput MemDC::GridTarget(std::int32_t size)
{
    GridOutput out;
    out.layout = PixelLayout::Argb32;
    // A missing image, or one of another format or size, returns before a pixel address is set.
    if (!m_bitmap || m_bitmap->format() != QImage::Format_RGB32 || m_bitmap->width() != size ||
        m_bitmap->height() != size)
        return out;
    out.pixels = reinterpret_cast<std::uint32_t*>(m_bitmap->bits());
    out.strideInPixels = m_bitmap->bytesPerLine() / (qsizetype)sizeof(std::uint32_t);
    out.rowCount = size;
    return out;
}
