#include "engine/EscapeTime.h"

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

std::int32_t EscapeCount(double cr, double ci, std::int32_t limit)
{
    double zr = 0.0;
    double zi = 0.0;
    std::int32_t k = 0;
    while (k < limit) {
        const double a = zr * zr;
        const double b = zi * zi;
        if (!(a + b < 4.0))
            break;
        const double nzr = (a - b) + cr;
        const double nzi = ((zr * 2.0) * zi) + ci;
        zr = nzr;
        zi = nzi;
        ++k;
    }
    return k;
}

namespace {

// The channel value for count k: trunc(k * step) added to the Out byte, mod 256.
std::uint32_t ShadeChannel(std::int32_t k, double step, std::uint32_t outByte)
{
    const double p = (double)k * step;
    // In a render |p| stays within 255 plus rounding, or p is NaN (limit 0,
    // where k is 0 and the step infinite or NaN), which counts as 0. A
    // product beyond the 64-bit range cannot arise from a render and also
    // counts as 0.
    std::int64_t d = 0;
    if (p > -9.2e18 && p < 9.2e18)
        d = (std::int64_t)p;  // truncation toward zero; false for NaN
    return (std::uint32_t)((std::int64_t)outByte + d) & 0xFFu;
}

}  // namespace

COLORREF ShadeForCount(std::int32_t k, const ColorSteps& steps, COLORREF outColor)
{
    return MakeColorref(ShadeChannel(k, steps.r, RedOf(outColor)),
                        ShadeChannel(k, steps.g, GreenOf(outColor)),
                        ShadeChannel(k, steps.b, BlueOf(outColor)));
}
