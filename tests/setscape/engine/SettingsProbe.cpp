// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the settings in a fresh process and prints them, or writes given values.
//   settings_probe                 -> "in out force24 zoom maxiter size halfsize windowsize"
//   settings_probe --write I O F Z M S
//   settings_probe --coloring      -> "LOADED READ": the Coloring that
//                                     LoadSettings and ReadColoringSetting give
//   settings_probe --write-coloring NAME   (an unknown NAME writes Linear)
#include "engine/SettingsStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[])
{
    RenderState st;
    if (argc == 8 && std::strcmp(argv[1], "--write") == 0) {
        st.m_inColor = (COLORREF)std::strtoul(argv[2], nullptr, 0);
        st.m_outColor = (COLORREF)std::strtoul(argv[3], nullptr, 0);
        st.m_force24 = (std::int32_t)std::strtol(argv[4], nullptr, 0);
        st.m_zoomRate = (std::int32_t)std::strtol(argv[5], nullptr, 0);
        st.m_maxIter = (std::int32_t)std::strtol(argv[6], nullptr, 0);
        st.m_size = (std::int32_t)std::strtol(argv[7], nullptr, 0);
        WriteSettings(st);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--coloring") == 0) {
        LoadSettings(st);
        const std::string_view loaded = ColoringName(st.m_coloring);
        const std::string_view read = ColoringName(ReadColoringSetting());
        std::printf("%.*s %.*s\n", (int)loaded.size(), loaded.data(), (int)read.size(),
                    read.data());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--write-coloring") == 0) {
        WriteColoringSetting(ColoringFromName(argv[2]).value_or(ColoringMode::Linear));
        return 0;
    }
    LoadSettings(st);
    std::printf("%u %u %d %d %d %d %d %d\n", st.m_inColor, st.m_outColor, st.m_force24,
                st.m_zoomRate, st.m_maxIter, st.m_size, st.m_halfSize, ReadWindowSize());
    return 0;
}
