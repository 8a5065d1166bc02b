// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/ColumnWidths.h"

// Divides the list's width among its five columns: the users column is as wide as its measured
// heading, path and comment are fixed, and name and type split the rest.
NameTypeWidths ComputeColumnWidths(int clientWidth, int usersWidth, int scrollWidth)
{
    const int rest =
        clientWidth - usersWidth - scrollWidth - kPathColumnWidth - kCommentColumnWidth;
    NameTypeWidths w;
    w.typeWidth = rest / 2;  // C++ division truncates toward zero
    // Name takes the odd unit, so the two add up to rest: 101 gives 51 and 50.
    w.nameWidth = rest - w.typeWidth;
    return w;
}

ColumnWidths ListColumnWidths(int clientWidth, int scrollWidth, std::u16string_view usersHeading,
                              const std::function<int(std::u16string_view)>& textWidth)
{
    const int usersWidth = textWidth(usersHeading);
    const NameTypeWidths nt = ComputeColumnWidths(clientWidth, usersWidth, scrollWidth);
    ColumnWidths c;
    c.widths[0] = nt.nameWidth;
    c.widths[1] = nt.typeWidth;
    c.widths[2] = usersWidth;
    c.widths[3] = kPathColumnWidth;
    c.widths[4] = kCommentColumnWidth;
    return c;
}
