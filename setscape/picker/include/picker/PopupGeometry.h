// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt-free core of the colour popup: the colour table, the layout and its
// placement on the screen, the hit test of a client point and the arrow-key
// navigation. Rectangles are half-open: left <= x < right, top <= y < bottom.

#include "engine/Colorref.h"

#include <array>

// Entry indices besides the colour indices 0 .. count - 1.
inline constexpr int NO_INDEX = -1;
inline constexpr int CUSTOM_INDEX = -2;

// Edge of one colour cell in pixels at 96 dpi, and the number of grid columns.
inline constexpr int CELL_SIZE = 24;
inline constexpr int POPUP_COLUMNS = 4;

// The popup's colours in entry order, shown row by row, four per row.
inline constexpr std::array<COLORREF, 16> POPUP_COLORS = {
    0x00FFFFFFu, 0x00000000u, 0x00C0C0C0u, 0x00808080u,  // white, black, light/dark grey
    0x000000FFu, 0x00000080u, 0x0000FFFFu, 0x00008080u,  // red, dark red, yellow, dark yellow
    0x0000FF00u, 0x00008000u, 0x00FFFF00u, 0x00808000u,  // green, dark green, cyan, dark cyan
    0x00FF0000u, 0x00800000u, 0x00FF00FFu, 0x00800080u,  // blue, dark blue, magenta, dark magenta
};

namespace picker {

struct PickPoint {
    int x = 0;
    int y = 0;
};

struct PickRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool Contains(PickPoint p) const
    {
        return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
    }
    friend constexpr bool operator==(const PickRect&, const PickRect&) = default;
};

// The popup's geometry: grid size, margin m, the edge of a cell, the window
// in screen coordinates and the custom entry in client coordinates.
struct PopupLayout {
    int columns = 0;
    int rows = 0;
    int count = 0;
    int margin = 0;
    int cellSize = CELL_SIZE;
    PickRect windowRect;
    PickRect customRect;
};

// The layout of `count` colours in cells of cellSize pixels (CELL_SIZE when
// not positive) with margin m and a custom caption of textWidth x textHeight
// pixels, its top-left corner at the anchor; not yet fitted to a screen. The
// grid stays at the left when the caption is wider.
PopupLayout LayoutPopup(PickPoint anchor, int count, int margin, int textWidth, int textHeight,
                        int cellSize = CELL_SIZE);

// Moves a popup rectangle onto the screen rectangle: left until its right edge
// is on screen, then right until its left edge is, then, when its bottom is
// below the screen, up by its own height plus pickerHeight (so it lies above
// the picker). The top edge is not checked afterwards.
PickRect FitToScreen(PickRect windowRect, PickRect screen, int pickerHeight);

// LayoutPopup, then FitToScreen of its window rectangle.
PopupLayout PlaceWindow(PickPoint anchor, int count, int margin, int textWidth, int textHeight,
                        PickRect screen, int pickerHeight, int cellSize = CELL_SIZE);

// The cell of colour entry i in client coordinates.
PickRect CellRect(const PopupLayout& layout, int index);

// The entry under a client point: CUSTOM_INDEX inside the custom entry
// (separator included), a colour index inside a grid cell, else NO_INDEX.
int HitTest(const PopupLayout& layout, PickPoint client);

// The entry that holds `initial`: the first table colour equal in all 32 bits,
// else CUSTOM_INDEX.
int ChosenIndexFor(COLORREF initial);

enum class NavKey { Left, Right, Up, Down };

// The entry an arrow key makes hot, from the hot entry `hot` (a colour index,
// CUSTOM_INDEX or NO_INDEX) in a grid of `count` colours and `columns` columns.
int NavigateTarget(int hot, NavKey key, int count, int columns);

}  // namespace picker
