// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Widths in pixels of the share list's five columns.

#include <functional>
#include <string_view>

inline constexpr int kPathColumnWidth = 90;
inline constexpr int kCommentColumnWidth = 90;

struct NameTypeWidths {
    int nameWidth = 0;
    int typeWidth = 0;
};

// The name and type columns share what the users, path and comment columns
// and a vertical scroll bar leave of the client width; the name column gets
// the odd pixel. Nothing is clamped: a narrow list gives negative widths.
NameTypeWidths ComputeColumnWidths(int clientWidth, int usersWidth, int scrollWidth);

struct ColumnWidths {
    int widths[5] = {};
};

// Measures the heading `usersHeading` with `textWidth` (pixels of a text in
// the font the caller chose) and returns all five widths in column order.
ColumnWidths ListColumnWidths(int clientWidth, int scrollWidth, std::u16string_view usersHeading,
                              const std::function<int(std::u16string_view)>& textWidth);
