// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The six persistent settings: names, defaults, read/write order and the
// rules applied to a stored value. Platform-free; SettingsStore.h holds the
// store itself.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum class SettingId { InColor, OutColor, Force24, ZoomRate, MaxIter, WindowSize };

struct SettingInfo {
    SettingId id;
    std::string_view name;
    std::uint32_t defaultPattern;  // the default as a 32-bit pattern
};

// In read and write order.
inline constexpr std::array<SettingInfo, 6> kSettings{{
    {SettingId::InColor, "In Color", 0x00400040u},
    {SettingId::OutColor, "Out Color", 0x00C0C0C0u},
    {SettingId::Force24, "Force 24-bit", 1u},
    {SettingId::ZoomRate, "Zoom Rate", 3u},
    {SettingId::MaxIter, "Max Iterations", 200u},
    {SettingId::WindowSize, "Window Size", 400u},
}};

inline constexpr std::int32_t kMinWindowSize = 128;
inline constexpr std::int32_t kMaxWindowSize = 1024;

// The signed clamp of "Window Size" to 128..1024.
constexpr std::int32_t ClampWindowSize(std::int32_t v)
{
    return v < kMinWindowSize ? kMinWindowSize : (v > kMaxWindowSize ? kMaxWindowSize : v);
}

// The 32-bit pattern of a stored text: a decimal integer from -2147483648 to
// 4294967295 (surrounding blanks allowed). Anything else has no pattern and
// the setting takes its default.
std::optional<std::uint32_t> ParseStoredPattern(std::string_view text);

// The text under which a pattern is stored: its unsigned decimal value.
std::array<char, 11> FormatPattern(std::uint32_t pattern);
