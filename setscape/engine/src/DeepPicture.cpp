// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DeepPicture.h"

#include "deep/DeepRender.h"

#include <algorithm>

// Draws a band of rows of a deep spot. ViewOf turns the spot into the renderer's view, RenderDeep
// iterates the band, and the loop turns each returned count and orbit end into a colour in the
// caller's pixel layout. DeepSpotReference goes through the same ViewOf, so a reference and a band
// made from one spot start from the same view.
static_assert(kDeepTextMaxIterations == kDeepMaxIterations,
              "a deep text holds the limits the renderer takes");

namespace {

// The renderer's half-width: the same 53 bits and exponent.
DeepScale ScaleOf(const BigFloat& scale)
{
    long exponent = 0;
    // The mantissa has a size from 0.5 up to 1 and the exponent stands apart, so a half-width far
    // below the smallest double keeps its bits. A half-width of 2 gives 0.5 and 2.
    const double mantissa = mpfr_get_d_2exp(&exponent, scale.get(), MPFR_RNDN);
    return DeepScale{mantissa, (std::int64_t)exponent};
}

// The renderer's view of `spot`.
DeepView ViewOf(const DeepSpot& spot)
{
    DeepView view;
    view.centreRe = FormatDeepDecimal(spot.view.centerX);
    view.centreIm = FormatDeepDecimal(spot.view.centerY);
    view.halfWidth = ScaleOf(spot.view.scale);
    // A negative limit becomes 0. The colouring below uses this clamped limit too, not
    // spot.maxIter.
    view.limit = std::clamp<std::int64_t>(spot.maxIter, 0, kDeepMaxIterations);
    return view;
}

}  // namespace

bool DrawDeepSpot(const DeepSpot& spot, ColoringMode mode, std::int32_t size, const GridOutput& out,
                  std::string* error, const DeepBands& bands)
{
    DeepRequest request;
    request.view = ViewOf(spot);
    request.width = size;
    request.height = size;
    request.firstRow = out.firstRow;
    request.rowCount = out.rowCount;
    request.reference = bands.reference;
    request.rowsDone = bands.rowsDone;
    const DeepResult result = RenderDeep(request);
    if (!result.ok) {
        if (error)
            *error = result.error;
        return false;
    }
    const std::int64_t limit = request.view.limit;
    for (std::int32_t r = 0; r < out.rowCount; ++r) {
        // Row 0 of both buffers is the band's first row, not the picture's. The caller's rows are
        // a stride apart, the renderer's are packed at `size` pixels.
        std::uint32_t* row = out.pixels + (std::ptrdiff_t)r * out.strideInPixels;
        const DeepPixel* from = result.pixels.data() + (std::size_t)r * (std::size_t)size;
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

std::shared_ptr<const DeepReference> DeepSpotReference(const DeepSpot& spot, std::int32_t size,
                                                       std::string* error)
{
    return MakeDeepReference(ViewOf(spot), size, error);
}
