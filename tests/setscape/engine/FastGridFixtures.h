// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Views and runs shared by the fast-grid tests.

#include "engine/Grid.h"
#include "engine/RenderState.h"
#include "testsupport/RenderViews.h"

#include <cstdint>
#include <vector>

namespace fastgrid {

inline const GridTarget kTargets[] = {GridTarget::Scalar, GridTarget::Sse2, GridTarget::Avx2,
                                      GridTarget::Avx512};

// A view with asymmetric colours whose high byte is set, which catch channel
// and layout mix-ups.
inline GridRequest Request(std::int32_t size, double scale, double cx, double cy,
                           std::int32_t maxIter)
{
    return GridRequestFrom(engine_test::View(size, scale, cx, cy, maxIter));
}

// The fast grid of `r`, every pixel preset to a value no render writes.
inline std::vector<std::uint32_t> Fast(const GridRequest& r, PixelLayout layout,
                                       const GridOptions& o)
{
    std::vector<std::uint32_t> px((std::size_t)GridWidth(r) * (std::size_t)GridHeight(r),
                                  0xDEADBEEF);
    RenderGrid(r, WholeGrid(r, px.data(), layout), o);
    return px;
}

// One thread on `target` with no row copies: every pixel goes through the
// kernel, and the run's figures land in `stats`.
inline GridOptions KernelOnly(GridTarget target, GridStats* stats)
{
    GridOptions o;
    o.target = target;
    o.threads = 1;
    o.rowCopies = false;
    o.stats = stats;
    return o;
}

}  // namespace fastgrid
