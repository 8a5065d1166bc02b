// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds the header's sort arrow in a picture by its outline: an 8-pixel
// base and 7 rows (rows 4-10, columns 4-11 of its 16 x 16 cell), left slope
// in the shadow colour, right slope white, the rest in one face colour.

#include <QImage>
#include <QPoint>
#include <QRect>

#include <vector>

struct ArrowHit {
    QPoint cell;  // top-left of the 16 x 16 cell
    bool ascending = true;
};

inline int ArrowLeft(int row, bool ascending)
{
    const int k = ascending ? row - 4 : 10 - row;
    return 7 - (k + 1) / 2;
}

inline bool ArrowAt(const QImage& img, int x0, int y0, bool ascending)
{
    auto px = [&](int x, int y) { return img.pixel(x0 + x, y0 + y) & 0xFFFFFFu; };
    const QRgb face = px(0, 0);
    const QRgb white = 0xFFFFFFu;
    const QRgb shadow = px(ArrowLeft(5, ascending), 5);
    if (face == white || shadow == white || shadow == face)
        return false;
    for (int r = 4; r <= 10; ++r) {
        const int k = ascending ? r - 4 : 10 - r;
        const int left = ArrowLeft(r, ascending);
        for (int c = 0; c < 16; ++c) {
            QRgb want = face;
            if (k == 6 && c >= 4 && c <= 11)
                want = ascending ? white : shadow;
            else if (k < 6 && c == left)
                want = shadow;
            else if (k < 6 && c == 15 - left)
                want = white;
            if (px(c, r) != want)
                return false;
        }
    }
    for (int c = 0; c < 16; ++c)
        if (px(c, 3) != face || px(c, 11) != face)
            return false;
    return true;
}

// Every arrow cell that lies wholly inside `area` of `img`.
inline std::vector<ArrowHit> FindArrows(const QImage& image, QRect area)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    area &= img.rect();
    std::vector<ArrowHit> hits;
    for (int y = area.top(); y + 16 <= area.bottom() + 1; ++y)
        for (int x = area.left(); x + 16 <= area.right() + 1; ++x)
            for (bool up : {true, false})
                if (ArrowAt(img, x, y, up))
                    hits.push_back({QPoint(x, y), up});
    return hits;
}
