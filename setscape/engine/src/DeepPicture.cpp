// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DeepPicture.h"

#include "deep/DeepRender.h"

#include <algorithm>

static_assert(kDeepTextMaxIterations == kDeepMaxIterations,
              "a deep text holds the limits the renderer takes");

namespace {

// The renderer's half-width: the same 53 bits and exponent.
DeepScale ScaleOf(const BigFloat& scale)
{
    long exponent = 0;
    const double mantissa = mpfr_get_d_2exp(&exponent, scale.get(), MPFR_RNDN);
    return DeepScale{mantissa, (std::int64_t)exponent};
}

}  // namespace

bool DrawDeepSpot(const DeepSpot& spot, ColoringMode mode, std::int32_t size, const GridOutput& out,
                  std::string* error)
{
    DeepRequest request;
    request.view.centreRe = FormatDeepDecimal(spot.view.centerX);
    request.view.centreIm = FormatDeepDecimal(spot.view.centerY);
    request.view.halfWidth = ScaleOf(spot.view.scale);
    request.view.limit = std::clamp<std::int64_t>(spot.maxIter, 0, kDeepMaxIterations);
    request.width = size;
    request.height = size;
    const DeepResult result = RenderDeep(request);
    if (!result.ok) {
        if (error)
            *error = result.error;
        return false;
    }
    const std::int64_t limit = request.view.limit;
    for (std::int32_t r = 0; r < out.rowCount; ++r) {
        std::uint32_t* row = out.pixels + (std::ptrdiff_t)r * out.strideInPixels;
        const DeepPixel* from = result.pixels.data() + (std::size_t)(out.firstRow + r) * size;
        for (std::int32_t x = 0; x < size; ++x) {
            const DeepPixel& p = from[x];
            const double smooth = mode == ColoringMode::Smooth && p.count < limit
                                      ? SmoothEscapeValue(p.count, p.zr, p.zi, p.cr, p.ci)
                                      : (double)p.count;
            row[x] =
                StoredPixel(ColorOfPixel(mode, p.count, limit, smooth, spot.inColor, spot.outColor),
                            out.layout);
        }
    }
    return true;
}
