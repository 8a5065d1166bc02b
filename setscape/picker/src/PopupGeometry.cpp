// SPDX-License-Identifier: GPL-3.0-or-later
#include "picker/PopupGeometry.h"

namespace picker {

// Computes where the popup and its entries lie, which entry a point hits and which one a key moves
// to, with no drawing or window calls. LayoutPopup builds the PopupLayout, PlaceWindow also fits
// it to the screen, and CellRect and HitTest read it. Only windowRect follows the anchor; the
// cells and customRect count from the popup's own corner, so moving the window leaves them valid.
PopupLayout LayoutPopup(PickPoint anchor, int count, int margin, int textWidth, int textHeight,
                        int cellSize)
{
    PopupLayout l;
    const int m = margin;
    const int c = cellSize > 0 ? cellSize : CELL_SIZE;
    l.count = count;
    l.margin = m;
    l.cellSize = c;
    l.columns = POPUP_COLUMNS;
    l.rows = count / POPUP_COLUMNS + (count % POPUP_COLUMNS != 0 ? 1 : 0);
    PickRect w{anchor.x, anchor.y, anchor.x + c * l.columns + 2 * m, anchor.y + c * l.rows + 2 * m};
    if (textWidth + 2 * m > w.Width())
        w.right = w.left + textWidth + 2 * m;
    const int width = w.Width();
    const int gridHeight = w.Height();
    // gridHeight already includes both margins, so this row starts below the cells.
    l.customRect = PickRect{m, gridHeight, width - m, gridHeight + textHeight + 5 * m + 2};
    w.bottom += l.customRect.Height() + 2 * m;
    l.windowRect = w;
    return l;
}

PickRect FitToScreen(PickRect r, PickRect screen, int pickerHeight)
{
    if (r.right > screen.right) {
        const int dx = r.right - screen.right;
        r.left -= dx;
        r.right -= dx;
    }
    // Tested after the right edge, so a popup wider than the screen keeps its left edge visible.
    if (r.left < screen.left) {
        const int dx = screen.left - r.left;
        r.left += dx;
        r.right += dx;
    }
    if (r.bottom > screen.bottom) {
        // Flips the popup above the picker: with top 1000, height 120 and pickerHeight 20 it moves
        // up 140, to 860..980.
        const int dy = r.Height() + pickerHeight;
        r.top -= dy;
        r.bottom -= dy;
    }
    return r;
}

PopupLayout PlaceWindow(PickPoint anchor, int count, int margin, int textWidth, int textHeight,
                        PickRect screen, int pickerHeight, int cellSize)
{
    PopupLayout l = LayoutPopup(anchor, count, margin, textWidth, textHeight, cellSize);
    l.windowRect = FitToScreen(l.windowRect, screen, pickerHeight);
    return l;
}

PickRect CellRect(const PopupLayout& l, int index)
{
    const int m = l.margin;
    const int columns = l.columns > 0 ? l.columns : POPUP_COLUMNS;
    const int c = l.cellSize;
    const int row = index / columns;
    const int column = index % columns;
    return PickRect{m + c * column, m + c * row, m + c * column + c, m + c * row + c};
}

int HitTest(const PopupLayout& l, PickPoint q)
{
    if (l.customRect.Contains(q))
        return CUSTOM_INDEX;
    const int m = l.margin;
    // Division truncates toward zero, so a point just inside the margin would otherwise count as
    // row or column 0.
    if (q.x < m || q.y < m)
        return NO_INDEX;
    const int row = (q.y - m) / l.cellSize;
    const int column = (q.x - m) / l.cellSize;
    if (row >= l.rows || column >= l.columns || row * l.columns + column >= l.count)
        return NO_INDEX;
    return row * l.columns + column;
}

int ChosenIndexFor(COLORREF initial)
{
    for (int i = 0; i < static_cast<int>(POPUP_COLORS.size()); ++i) {
        if (POPUP_COLORS[static_cast<std::size_t>(i)] == initial)
            return i;
    }
    return CUSTOM_INDEX;
}

int NavigateTarget(int hot, NavKey key, int count, int columns)
{
    if (count <= 0 || columns <= 0)
        return CUSTOM_INDEX;
    if (hot == CUSTOM_INDEX)
        return (key == NavKey::Right || key == NavKey::Down) ? 0 : count - 1;
    if (hot < 0 || hot >= count)
        return CUSTOM_INDEX;
    int target = CUSTOM_INDEX;
    switch (key) {
    case NavKey::Right: target = hot + 1; break;
    case NavKey::Left: target = hot - 1; break;
    case NavKey::Down: target = hot + columns; break;
    case NavKey::Up: target = hot - columns; break;
    }
    // Leaving the grid at either end selects the custom entry: with 16 colours in 4 columns, Down
    // from 13 gives 17.
    return (target >= 0 && target < count) ? target : CUSTOM_INDEX;
}

}  // namespace picker
