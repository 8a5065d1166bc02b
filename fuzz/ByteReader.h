// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Takes typed values off the front of a fuzz input; reads past the end give
// zeros, so every input decodes to some case.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_pos >= m_size; }
    std::size_t Remaining() const { return m_pos < m_size ? m_size - m_pos : 0; }

    std::uint8_t U8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::uint16_t U16() { return (std::uint16_t)(U8() | (U8() << 8)); }
    std::uint32_t U32() { return (std::uint32_t)U16() | ((std::uint32_t)U16() << 16); }

    // Up to n bytes (fewer at the end of the input).
    std::string_view Bytes(std::size_t n)
    {
        const std::size_t k = n < Remaining() ? n : Remaining();
        std::string_view out(reinterpret_cast<const char*>(m_data + m_pos), k);
        m_pos += k;
        return out;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};
