// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sizes of the picker's and the popup's drawing at the widget's font DPI.

#include <QWidget>

#include <algorithm>

namespace picker {

// `pixels` at 96 dpi scaled to the logical DPI of `w`. That DPI grows where
// only the fonts grow (a font DPI with Qt's scaling off); with Qt's scaling
// it stays 96 and the device pixel ratio scales the whole drawing.
inline int ScaledToFont(int pixels, const QWidget* w)
{
    return std::max(1, (pixels * w->logicalDpiY() + 48) / 96);
}

}  // namespace picker
