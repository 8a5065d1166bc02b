// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// COLORREF: a colour as 0x00BBGGRR, red in the low byte. All 32 bits are kept
// wherever a colour is stored; drawing code reads the three low bytes only.

#include <cstdint>

using COLORREF = std::uint32_t;

constexpr std::uint32_t RedOf(COLORREF c)
{
    return c & 0xFFu;
}
constexpr std::uint32_t GreenOf(COLORREF c)
{
    return (c >> 8) & 0xFFu;
}
constexpr std::uint32_t BlueOf(COLORREF c)
{
    return (c >> 16) & 0xFFu;
}
constexpr COLORREF MakeColorref(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}

// Qt's 0xAARRGGBB with opaque alpha, for painting a COLORREF.
constexpr std::uint32_t ColorrefToArgb(COLORREF c)
{
    return 0xFF000000u | (RedOf(c) << 16) | (GreenOf(c) << 8) | BlueOf(c);
}
// The COLORREF of a painted 0xAARRGGBB pixel (alpha dropped).
constexpr COLORREF ArgbToColorref(std::uint32_t argb)
{
    return MakeColorref((argb >> 16) & 0xFFu, (argb >> 8) & 0xFFu, argb & 0xFFu);
}
