// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading link text out of a rendered image: the background is a known
// colour, link text is blended towards pure blue, default text towards black.

#include <QColor>
#include <QImage>
#include <QRect>

// Background of the test parents; its blue is below its red and green so that
// blending towards blue and towards black can be told apart.
inline const QColor kTestBackground(0xC8, 0xD0, 0x90);

// A pixel blended towards blue (0, 0, 255): red falls, blue does not.
inline bool IsLinkBlue(QRgb p)
{
    return qRed(p) < kTestBackground.red() - 60 && qBlue(p) >= kTestBackground.blue();
}

struct InkSummary {
    int bluePixels = 0;
    int darkPixels = 0;      // blended towards black: default text colour
    int background = 0;      // exactly the background colour
    QRect blueBounds;        // bounding box of link-blue pixels
    int longestBlueRow = 0;  // most link-blue pixels in one row
};

inline InkSummary SummariseInk(const QImage& image, const QRect& area)
{
    InkSummary s;
    const QRgb bg = kTestBackground.rgb();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int row = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (IsLinkBlue(p)) {
                ++s.bluePixels;
                ++row;
                s.blueBounds |= QRect(x, y, 1, 1);
            } else if (qBlue(p) < kTestBackground.blue() - 30) {
                ++s.darkPixels;
            }
            if ((p & 0xFFFFFFu) == (bg & 0xFFFFFFu))
                ++s.background;
        }
        s.longestBlueRow = qMax(s.longestBlueRow, row);
    }
    return s;
}
