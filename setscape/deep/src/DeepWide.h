// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The perturbation for half-widths below 2^-900, pixel by pixel: deltas in
// the extended-exponent form while they are small, in double from 2^-400.

#include "DeepKernel.h"
#include "DeepReference.h"

namespace deep {

// Pixels [first, end) of the picture; job.ref is orbit.z.
PixelTally RunWide(const PixelJob& job, const ReferenceOrbit& orbit, std::int64_t first,
                   std::int64_t end);

}  // namespace deep
