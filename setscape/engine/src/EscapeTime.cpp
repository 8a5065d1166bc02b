// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/EscapeTime.h"

// Each channel's step is its in-minus-out difference divided by limit, so limit steps lead from
// outColor to inColor: 200 against 50 over 100 counts gives 1.5.
ColorSteps ComputeColorSteps(COLORREF inColor, COLORREF outColor, std::int32_t limit)
{
    const double l = (double)limit;
    auto step = [l](std::uint32_t in, std::uint32_t out) {
        const int diff = (int)in - (int)out;  // -255..255, exact in double
        return (double)diff / l;
    };
    return {step(RedOf(inColor), RedOf(outColor)), step(GreenOf(inColor), GreenOf(outColor)),
            step(BlueOf(inColor), BlueOf(outColor))};
}

FrameValues ComputeFrameValues(std::int32_t halfSize, double scale, double centerX, double centerY)
{
    FrameValues f;
    f.P = (double)halfSize / scale;
    f.L = centerX - scale;
    f.T = scale + centerY;
    return f;
}

FrameValues ComputeRectFrameValues(std::int32_t halfWidth, std::int32_t halfHeight, double scale,
                                   double centerX, double centerY)
{
    // The square directly, so that equal halves of 0 (where the ratios
    // below would be NaN) still give its frame.
    if (halfWidth == halfHeight)
        return ComputeFrameValues(halfWidth, scale, centerX, centerY);
    // The shorter half spans scale and the longer one proportionally more: halves 400 and 200 at
    // scale 2 give P = 100, L = centerX - 4 and T = centerY + 2.
    const double h = (double)(halfWidth < halfHeight ? halfWidth : halfHeight);
    FrameValues f;
    f.P = h / scale;
    f.L = centerX - scale * ((double)halfWidth / h);
    f.T = scale * ((double)halfHeight / h) + centerY;
    return f;
}

std::int32_t EscapeCount(double cr, double ci, std::int32_t limit)
{
    double zr = 0.0;
    double zi = 0.0;
    std::int32_t k = 0;
    while (k < limit) {
        const double a = zr * zr;
        const double b = zi * zi;
        // Negated so that a NaN sum also ends the loop. The test precedes the step: c = 2 passes
        // at z = 0, stops at z = 2 and returns 1.
        if (!(a + b < 4.0))
            break;
        const double nzr = (a - b) + cr;
        const double nzi = ((zr * 2.0) * zi) + ci;
        // Assigned only now, since nzi needs the old zr.
        zr = nzr;
        zi = nzi;
        ++k;
    }
    return k;
}
