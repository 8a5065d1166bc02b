// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Little-endian stores and loads of fixed-width unsigned integers, lowest
// byte first, for the spot record and the BMP and DIB headers.

#include <concepts>
#include <cstdint>

// The sizeof(U) bytes of v at p.
template <std::unsigned_integral U> inline void PutLittleEndian(std::uint8_t* p, U v)
{
    for (unsigned i = 0; i < sizeof(U); ++i)
        p[i] = (std::uint8_t)(v >> (8 * i));
}

// The value of the sizeof(U) bytes at p.
template <std::unsigned_integral U> inline U GetLittleEndian(const std::uint8_t* p)
{
    U v = 0;
    for (unsigned i = 0; i < sizeof(U); ++i)
        v = (U)(v | (U)((U)p[i] << (8 * i)));
    return v;
}

inline void PutLe16(std::uint8_t* p, std::uint16_t v)
{
    PutLittleEndian(p, v);
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    PutLittleEndian(p, v);
}
inline void PutLe64(std::uint8_t* p, std::uint64_t v)
{
    PutLittleEndian(p, v);
}
inline std::uint16_t GetLe16(const std::uint8_t* p)
{
    return GetLittleEndian<std::uint16_t>(p);
}
inline std::uint32_t GetLe32(const std::uint8_t* p)
{
    return GetLittleEndian<std::uint32_t>(p);
}
inline std::uint64_t GetLe64(const std::uint8_t* p)
{
    return GetLittleEndian<std::uint64_t>(p);
}
