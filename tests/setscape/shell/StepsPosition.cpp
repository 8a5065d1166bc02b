// SPDX-License-Identifier: GPL-3.0-or-later
// Prints, as hexadecimal, bytes 0-23 of the spot the viewer saves after a
// sequence of clicks and wheel notches from the full view: the scale and the centre, each a
// little-endian double. Zoom Rate and size come from the stored settings.
//
//   setscape_steps_position [STEP...]   STEP: L:x,y | R:x,y | M:x,y (a release)
//                                        | I:x,y | O:x,y (a notch away, toward)
//   setscape_steps_position --stays X Y BEFORE.spt AFTER.spt
//       checks that the point the renderer draws at picture pixel (X, Y) in
//       the spot BEFORE is drawn there in AFTER to within half of AFTER's
//       pixel, and prints both points and the distance in AFTER's pixels;
//       exit status 1 when it is not.
#include "engine/EscapeTime.h"
#include "engine/Navigation.h"
#include "engine/SettingsStore.h"
#include "engine/SpotRecord.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

std::optional<RenderState> ReadSpot(const char* path)
{
    SpotBytes bytes{};
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return std::nullopt;
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (got != bytes.size())
        return std::nullopt;
    RenderState state;
    LoadSettings(state);
    ApplySpotRecord(state, DecodeSpotRecord(bytes));
    return state;
}

int CheckStays(int argc, char** argv)
{
    const std::optional<RenderState> before = argc == 6 ? ReadSpot(argv[4]) : std::nullopt;
    const std::optional<RenderState> after = argc == 6 ? ReadSpot(argv[5]) : std::nullopt;
    if (!before || !after) {
        std::fprintf(stderr, "usage: --stays X Y BEFORE.spt AFTER.spt (40-byte spots)\n");
        return 2;
    }
    const auto x = (std::int32_t)std::atoi(argv[2]), y = (std::int32_t)std::atoi(argv[3]);
    const FrameValues b = ComputeFrameValues(before->m_halfSize, before->m_scale, before->m_centerX,
                                             before->m_centerY);
    const FrameValues a =
        ComputeFrameValues(after->m_halfSize, after->m_scale, after->m_centerX, after->m_centerY);
    const long double pixel = std::fabs((long double)after->m_scale) / after->m_halfSize;
    const long double dx = std::fabs((long double)ColumnReal(x, a) - ColumnReal(x, b)) / pixel;
    const long double dy = std::fabs((long double)RowImaginary(y, a) - RowImaginary(y, b)) / pixel;
    std::printf("(%.17g, %.17g) then (%.17g, %.17g): %.3Lg, %.3Lg pixels\n", ColumnReal(x, b),
                RowImaginary(y, b), ColumnReal(x, a), RowImaginary(y, a), dx, dy);
    return dx <= 0.5L && dy <= 0.5L ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--stays") == 0)
        return CheckStays(argc, argv);
    RenderState state;
    LoadSettings(state);
    state.m_noPicture = false;
    for (int i = 1; i < argc; ++i) {
        char button = 0;
        int x = 0, y = 0;
        if (std::sscanf(argv[i], "%c:%d,%d", &button, &x, &y) != 3 ||
            std::strchr("LRMIO", button) == nullptr) {
            std::fprintf(stderr, "bad step: %s\n", argv[i]);
            return 2;
        }
        if (button == 'I' || button == 'O')
            ApplyWheelNotch(state, button == 'I' ? WheelNotch::Away : WheelNotch::Toward, x, y);
        else
            ApplyClick(state,
                       button == 'L'   ? MouseButton::Left
                       : button == 'R' ? MouseButton::Right
                                       : MouseButton::Middle,
                       x, y);
    }
    const SpotBytes bytes = EncodeSpotRecord(SpotRecordFrom(state));
    for (int i = 0; i < 24; ++i)
        std::printf("%02x", bytes[(std::size_t)i]);
    std::printf("\n");
    return 0;
}
