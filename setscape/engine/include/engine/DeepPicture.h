// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture of a deep spot: the one place where Deep Zoom's positions
// meet its renderer and where a deep pixel gets its colour, by the
// colouring mode (ColorOfPixel, which takes the 64-bit limit: Linear is
// ShadeForCount's ramp with the step (in - out) / limit in doubles).

#include "engine/Coloring.h"
#include "engine/DeepText.h"
#include "engine/Grid.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct DeepReference;

// What a picture drawn band by band shares between its bands.
struct DeepBands {
    // The reference orbit of the spot for the picture's size, made once
    // (DeepSpotReference); when null, each band makes its own.
    std::shared_ptr<const DeepReference> reference;
    // When not null, raised as the band's rows are done.
    std::atomic<std::int32_t>* rowsDone = nullptr;
};

// The colours of rows out.firstRow .. out.firstRow + out.rowCount - 1 of the
// size x size picture of `spot` into `out`, by the perturbation renderer
// (deep/DeepRender.h) with the centre's exact decimals. A band has exactly
// the pixels of the same rows of the whole picture. A limit below 0 draws
// as 0 (every pixel Out Color, as in the exact mode). False, with `error`
// set and `out` left as it was, when the renderer refuses the request.
bool DrawDeepSpot(const DeepSpot& spot, ColoringMode mode, std::int32_t size, const GridOutput& out,
                  std::string* error, const DeepBands& bands = {});

// The reference orbit of `spot` for size x size pictures, for the bands of
// one picture. Null, with `error` set, when the renderer refuses the spot.
std::shared_ptr<const DeepReference> DeepSpotReference(const DeepSpot& spot, std::int32_t size,
                                                       std::string* error);
