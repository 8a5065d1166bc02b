// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: any bytes as the settings file. Loading never fails and gives
// a picture size within 128..1024; every reader agrees; writing the six
// values into the garbled file and reading them back gives them exactly; a
// stored text has a pattern only if it is a decimal in range, and the
// pattern's own text parses back to it.
#include "FuzzTarget.h"

#include "engine/SettingsStore.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path g_home;
fs::path g_file;
long g_stamp = 1000000;

void RemoveHome()
{
    std::error_code ec;
    fs::remove_all(g_home, ec);
}

// Replaces the settings file. Each input gets a new modification time, so
// the store never answers from what it read for an earlier input.
void WriteStore(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
    }
    const timespec times[2] = {{g_stamp, 0}, {g_stamp, 0}};
    ++g_stamp;
    FUZZ_CHECK(utimensat(AT_FDCWD, g_file.c_str(), times, 0) == 0);
}

std::uint32_t Pattern(const RenderState& st, SettingId id)
{
    switch (id) {
    case SettingId::InColor: return st.m_inColor;
    case SettingId::OutColor: return st.m_outColor;
    case SettingId::Force24: return (std::uint32_t)st.m_force24;
    case SettingId::ZoomRate: return (std::uint32_t)st.m_zoomRate;
    case SettingId::MaxIter: return (std::uint32_t)st.m_maxIter;
    case SettingId::WindowSize: return (std::uint32_t)st.m_size;
    }
    return 0;
}

void CheckPatternText(std::string_view text)
{
    const auto pattern = ParseStoredPattern(text);
    if (!pattern)
        return;
    // Only digits, one sign and blanks can make a pattern.
    for (char c : text)
        FUZZ_CHECK((c >= '0' && c <= '9') || c == '-' || c == '+' || c == ' ' || c == '\t' ||
                   c == '\r' || c == '\n');
    const auto formatted = FormatPattern(*pattern);
    const auto again = ParseStoredPattern(formatted.data());
    FUZZ_CHECK(again && *again == *pattern);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char dir[] = "/tmp/qm-fuzz-settings-XXXXXX";
    if (!mkdtemp(dir))
        std::abort();
    g_home = dir;
    g_file = g_home / "Quillmoor" / "Setscape.conf";
    fs::create_directories(g_file.parent_path());
    // The store finds its folder once, at its first use.
    setenv("XDG_CONFIG_HOME", dir, 1);
    std::atexit(RemoveHome);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckPatternText(std::string_view(reinterpret_cast<const char*>(data), size));

    WriteStore(data, size);
    RenderState st;
    LoadSettings(st);
    FUZZ_CHECK(st.m_size >= kMinWindowSize && st.m_size <= kMaxWindowSize);
    FUZZ_CHECK(st.m_halfSize == st.m_size / 2);
    FUZZ_CHECK(ReadWindowSize() == st.m_size);
    for (const SettingInfo& info : kSettings) {
        if (info.id == SettingId::WindowSize)
            FUZZ_CHECK(ClampWindowSize((std::int32_t)ReadSettingPattern(info.id)) == st.m_size);
        else
            FUZZ_CHECK(ReadSettingPattern(info.id) == Pattern(st, info.id));
    }

    // Six values chosen from the input, written over the garbled file.
    RenderState written;
    std::uint32_t seed = 0x9E3779B9u;
    for (std::size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 16777619u;
    written.m_inColor = seed;
    written.m_outColor = ~seed;
    written.m_force24 = (std::int32_t)(seed >> 3);
    written.m_zoomRate = -(std::int32_t)(seed & 0xFFFF);
    written.m_maxIter = (std::int32_t)(seed * 3u);
    written.m_size = ClampWindowSize((std::int32_t)(seed % 2048));
    WriteSettings(written);
    RenderState back;
    LoadSettings(back);
    for (const SettingInfo& info : kSettings)
        FUZZ_CHECK(Pattern(back, info.id) == Pattern(written, info.id));
    return 0;
}
