// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PrecisionHint.h"

// True once two neighbouring columns or rows get equal coordinates; a size below 2 gives false.
bool DoublesRunOut(const FrameValues& frame, std::int32_t size)
{
    for (std::int32_t k = 1; k < size; ++k)
        if (ColumnReal(k, frame) == ColumnReal(k - 1, frame) ||
            RowImaginary(k, frame) == RowImaginary(k - 1, frame))
            return true;
    return false;
}
