// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ordering of share records for the list's five columns.

#include "shares/ShareItem.h"

#include <string_view>

// The list's columns, left to right; the numbers are the column indexes.
enum ShareColumn : int {
    kNameColumn = 0,
    kTypeColumn = 1,
    kUsersColumn = 2,
    kPathColumn = 3,
    kCommentColumn = 4,
    kShareColumnCount = 5
};

// Compares two UTF-16 texts code unit by code unit after folding A-Z to
// a-z (AsciiCompareFold); the sign of the first difference decides, a
// prefix sorts first. Returns -1, 0 or 1.
int CompareNoCase(std::u16string_view a, std::u16string_view b);

// Negative, zero or positive as `a` belongs before, with or after `b` when
// the list is ordered by `sortColumn` (a ShareColumn: the type column orders
// by type code, the users column by current uses) in the given direction.
// Any other column gives 0.
int CompareShares(const ShareItem& a, const ShareItem& b, int sortColumn, bool ascending);
