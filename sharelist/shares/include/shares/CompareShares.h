#pragma once
// Ordering of share records for the list's five columns.

#include "shares/ShareItem.h"

#include <string_view>

// Compares two UTF-16 texts code unit by code unit after folding A-Z to
// a-z; the sign of the first difference decides, a prefix sorts first.
// Returns -1, 0 or 1.
int CompareNoCase(std::u16string_view a, std::u16string_view b);

// Negative, zero or positive as `a` belongs before, with or after `b` when
// the list is ordered by `sortColumn` (0 name, 1 type code, 2 current uses,
// 3 path, 4 comment) in the given direction. Any other column gives 0.
int CompareShares(const ShareItem& a, const ShareItem& b, int sortColumn, bool ascending);
