// SPDX-License-Identifier: GPL-3.0-or-later
// Prints, as hexadecimal, bytes 0-23 of the spot the viewer saves after a
// sequence of clicks from the full view: the scale and the centre, each a
// little-endian double. Zoom Rate and size come from the stored settings.
//
//   setscape_steps_position [STEP...]   STEP: L:x,y | R:x,y | M:x,y
#include "engine/Navigation.h"
#include "engine/SettingsStore.h"
#include "engine/SpotRecord.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    RenderState state;
    LoadSettings(state);
    state.m_noPicture = false;
    for (int i = 1; i < argc; ++i) {
        char button = 0;
        int x = 0, y = 0;
        if (std::sscanf(argv[i], "%c:%d,%d", &button, &x, &y) != 3 ||
            std::strchr("LRM", button) == nullptr) {
            std::fprintf(stderr, "bad step: %s\n", argv[i]);
            return 2;
        }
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
