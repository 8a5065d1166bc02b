// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Little-endian stores and loads of fixed-width integers.

#include <cstdint>

// Moves integers byte by byte, lowest byte first, so neither the host's byte order nor the
// pointer's alignment matters.
inline void PutLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = (std::uint8_t)v;
    p[1] = (std::uint8_t)(v >> 8);
}

inline void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (std::uint8_t)(v >> (8 * i));
}

inline std::uint16_t GetLe16(const std::uint8_t* p)
{
    return (std::uint16_t)(p[0] | (p[1] << 8));
}

inline std::uint32_t GetLe32(const std::uint8_t* p)
{
    // Widened before shifting, since p[3] << 24 as an int could reach the sign bit.
    return (std::uint32_t)p[0] | ((std::uint32_t)p[1] << 8) | ((std::uint32_t)p[2] << 16) |
           ((std::uint32_t)p[3] << 24);
}
