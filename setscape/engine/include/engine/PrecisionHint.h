// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a view of the exact mode is deeper than doubles can draw.

#include "engine/EscapeTime.h"

#include <cstdint>

// True when two adjacent columns of a size x size picture get the same cr
// (ColumnReal) or two adjacent rows the same ci (RowImaginary): the
// renderer's own values no longer tell those pixels apart.
bool DoublesRunOut(const FrameValues& frame, std::int32_t size);
