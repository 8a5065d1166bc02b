// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An independent reader of the BMP files under test: every header field,
// the colour table, and the pixels as COLORREFs, top row first. It checks
// that row fillers and the colour table's reserved bytes are zero.

#include "engine/Colorref.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Decodes a whole BMP held in memory: Le assembles the little-endian fields, and ParseBmp reads
// the headers, then the colour table, then the pixel rows. A wrong length returns at once with
// `pixels` still empty. A bad reserved byte, filler or pixel bit only sets `problem` while
// decoding goes on, so a later finding replaces an earlier one.
struct BmpImage {
    std::uint16_t bfType = 0;
    std::uint32_t bfSize = 0, bfOffBits = 0;
    std::uint16_t bfReserved1 = 0, bfReserved2 = 0;
    std::uint32_t biSize = 0, biCompression = 0, biSizeImage = 0, biClrUsed = 0, biClrImportant = 0;
    std::int32_t biWidth = 0, biHeight = 0, biXPelsPerMeter = 0, biYPelsPerMeter = 0;
    std::uint16_t biPlanes = 0, biBitCount = 0;
    std::vector<COLORREF> table;
    std::vector<std::uint32_t> indices;  // for 1, 4 and 8 bits, top row first
    std::vector<COLORREF> pixels;        // top row first
    std::string problem;                 // empty when the file is sound
};

// Starts at the highest byte and shifts down to the lowest, so bytes 34 12 give 0x1234. The caller
// keeps `at + bytes` within `b`, with `bytes` at most 4.
inline std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[at + (std::size_t)i];
    return v;
}

inline BmpImage ParseBmp(const std::vector<std::uint8_t>& f)
{
    BmpImage m;
    // 14 bytes of file header plus 40 of info header, so the fixed offsets read below all exist.
    if (f.size() < 54) {
        m.problem = "shorter than the headers";
        return m;
    }
    m.bfType = (std::uint16_t)Le(f, 0, 2);
    m.bfSize = Le(f, 2, 4);
    m.bfReserved1 = (std::uint16_t)Le(f, 6, 2);
    m.bfReserved2 = (std::uint16_t)Le(f, 8, 2);
    m.bfOffBits = Le(f, 10, 4);
    m.biSize = Le(f, 14, 4);
    m.biWidth = (std::int32_t)Le(f, 18, 4);
    m.biHeight = (std::int32_t)Le(f, 22, 4);
    m.biPlanes = (std::uint16_t)Le(f, 26, 2);
    m.biBitCount = (std::uint16_t)Le(f, 28, 2);
    m.biCompression = Le(f, 30, 4);
    m.biSizeImage = Le(f, 34, 4);
    m.biXPelsPerMeter = (std::int32_t)Le(f, 38, 4);
    m.biYPelsPerMeter = (std::int32_t)Le(f, 42, 4);
    m.biClrUsed = Le(f, 46, 4);
    m.biClrImportant = Le(f, 50, 4);
    if (m.bfSize != f.size()) {
        m.problem = "bfSize is not the file length";
        return m;
    }
    // The table's length comes from bfOffBits, not biClrUsed: an offset of 62 gives two entries.
    // Each is stored blue, green, red, reserved.
    for (std::size_t at = 54; at + 4 <= m.bfOffBits; at += 4) {
        m.table.push_back(MakeColorref(f[at + 2], f[at + 1], f[at]));
        if (f[at + 3] != 0)
            m.problem = "colour table entry with a non-zero reserved byte";
    }
    const std::size_t bits = m.biBitCount;
    const std::size_t w = (std::size_t)m.biWidth, h = (std::size_t)m.biHeight;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, which gives 12 bytes, 9 of them
    // pixels.
    const std::size_t row = (w * bits + 31) / 32 * 4;
    if (m.bfOffBits + row * h != f.size()) {
        m.problem = "pixel rows do not fill the file";
        return m;
    }
    m.pixels.resize(w * h);
    if (bits <= 8)
        m.indices.resize(w * h);
    for (std::size_t i = 0; i < h; ++i) {
        const std::size_t base = m.bfOffBits + i * row;  // i-th row from the bottom
        const std::size_t y = h - 1 - i;
        for (std::size_t x = 0; x < w; ++x) {
            COLORREF c = 0;
            if (bits <= 8) {
                const std::size_t bit = x * bits;
                // The leftmost pixel sits in the high bits: at 4 bits, x = 3 gives bit 12, so byte
                // 1 shifted by 0, its low half.
                const std::uint32_t idx =
                    (f[base + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                m.indices[y * w + x] = idx;
                // An index past the table shows up as 0xFFFFFFFF in `pixels` and leaves `problem`
                // as it was.
                c = idx < m.table.size() ? m.table[idx] : 0xFFFFFFFF;
            } else if (bits == 16) {
                const std::uint32_t v = Le(f, base + 2 * x, 2);
                // Five bits a channel, red highest; the shift makes 31 into 248, not 255.
                c = MakeColorref((v >> 10 & 31) << 3, (v >> 5 & 31) << 3, (v & 31) << 3);
                if (v & 0x8000)
                    m.problem = "16-bit pixel with its top bit set";
            } else if (bits == 24) {
                c = MakeColorref(f[base + 3 * x + 2], f[base + 3 * x + 1], f[base + 3 * x]);
            } else if (bits == 32) {
                c = MakeColorref(f[base + 4 * x + 2], f[base + 4 * x + 1], f[base + 4 * x]);
                if (f[base + 4 * x + 3] != 0)
                    m.problem = "32-bit pixel with a non-zero fourth byte";
            }
            m.pixels[y * w + x] = c;
        }
        // Starts at the first byte that holds no pixel bits: 10 pixels of 1 bit use 2 bytes, so
        // bytes 2 and 3 are checked.
        for (std::size_t at = (w * bits + 7) / 8; at < row; ++at)
            if (f[base + at] != 0)
                m.problem = "non-zero row filler";
    }
    return m;
}
