// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checks, shared by the viewer's widget tests, that a picture shows exactly the
// literal grid of a render state.

#include "engine/Grid.h"
#include "engine/RenderState.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <bit>
#include <cstddef>
#include <vector>

namespace view_test {

// The literal grid of `state` as COLORREFs, top row first.
inline std::vector<COLORREF> LiteralGrid(const RenderState& state)
{
    const GridRequest request = GridRequestFrom(state);
    std::vector<COLORREF> pixels((size_t)request.size * (size_t)request.size);
    RenderGridLiteral(request, WholeGrid(request, pixels.data(), PixelLayout::Colorref));
    return pixels;
}

// Empty when `image`, from `origin` on, shows `grid` (size x size) exactly;
// otherwise the first difference.
inline QString CompareWithGrid(const QImage& image, QPoint origin,
                               const std::vector<COLORREF>& grid, int size)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (rgb.width() < origin.x() + size || rgb.height() < origin.y() + size)
        return QStringLiteral("image %1x%2 too small").arg(rgb.width()).arg(rgb.height());
    for (int y = 0; y < size; ++y) {
        const auto* row = reinterpret_cast<const quint32*>(rgb.constScanLine(origin.y() + y));
        for (int x = 0; x < size; ++x) {
            const quint32 want = ColorrefToArgb(grid[(size_t)y * size + x]);
            const quint32 got = row[origin.x() + x];
            if (got != want)
                return QStringLiteral("pixel (%1, %2): 0x%3, expected 0x%4")
                    .arg(x)
                    .arg(y)
                    .arg(got, 8, 16, QLatin1Char('0'))
                    .arg(want, 8, 16, QLatin1Char('0'));
        }
    }
    return {};
}

// The render state part of a view (or anything derived from RenderState).
inline RenderState StateOf(const RenderState& view)
{
    return view;
}

inline bool SameBits(double a, double b)
{
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

}  // namespace view_test
