// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture of a deep spot: the one place where Deep Zoom's positions
// meet its renderer and where a deep pixel gets its colour, by the
// colouring mode (ColorOfPixel, which takes the 64-bit limit: Linear is
// ShadeForCount's ramp with the step (in - out) / limit in doubles).

#include "engine/Coloring.h"
#include "engine/DeepText.h"
#include "engine/Grid.h"

#include <cstdint>
#include <string>

// The colours of the size x size picture of `spot` into `out` (the whole
// grid), by the perturbation renderer (deep/DeepRender.h) with the centre's
// exact decimals. A limit below 0 draws as 0 (every pixel Out Color, as in
// the exact mode). False, with `error` set and `out` left as it was, when
// the renderer refuses the request.
bool DrawDeepSpot(const DeepSpot& spot, ColoringMode mode, std::int32_t size, const GridOutput& out,
                  std::string* error);
