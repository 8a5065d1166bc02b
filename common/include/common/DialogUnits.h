// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialog units: template coordinates measured in a quarter of the dialog
// font's average character width (x) and an eighth of its height (y).
// Conversion truncates towards zero, like the integer arithmetic
// x * avgCharWidth / 4 and y * charHeight / 8.

struct DialogBaseUnits {
    int avgCharWidth = 0;  // pixels
    int charHeight = 0;    // pixels
};

// A rectangle given as origin and size, in either unit system.
struct DialogRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend constexpr bool operator==(const DialogRect&, const DialogRect&) = default;
};

constexpr int DialogUnitsToPixelsX(int x, DialogBaseUnits units)
{
    return x * units.avgCharWidth / 4;
}

constexpr int DialogUnitsToPixelsY(int y, DialogBaseUnits units)
{
    return y * units.charHeight / 8;
}

// Each edge is converted on its own, as a template control is: the width is
// the difference of the converted left and right edges.
constexpr DialogRect DialogUnitsToPixels(DialogRect r, DialogBaseUnits units)
{
    const int left = DialogUnitsToPixelsX(r.x, units);
    const int top = DialogUnitsToPixelsY(r.y, units);
    return {left, top, DialogUnitsToPixelsX(r.x + r.w, units) - left,
            DialogUnitsToPixelsY(r.y + r.h, units) - top};
}
