// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Packed DIBs: one block holding a 40-byte BITMAPINFOHEADER, a colour table
// of RGBQUAD entries (blue, green, red, zero) for 1, 4 and 8 bits per pixel,
// and the pixel rows bottom-up, each row filled out with zeros to a multiple
// of 4 bytes. All numbers little-endian. Every size is worked out in 64 bits
// and checked against the 32-bit fields it must fit.

#include "engine/Colorref.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct BitmapInfoHeader {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;  // positive: rows run bottom-up
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;  // BI_RGB
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

inline constexpr std::size_t kInfoHeaderSize = 40;
inline constexpr std::size_t kFileHeaderSize = 14;

// The block: header, colour table, rows.
using PackedDib = std::vector<std::uint8_t>;

// The header at the start of `block`, which must hold at least 40 bytes.
BitmapInfoHeader ReadInfoHeader(const std::uint8_t* block);
void WriteInfoHeader(std::uint8_t* block, const BitmapInfoHeader& header);

// Colour-table bytes T: 4 x biClrUsed when that is non-zero, else 8, 64 or
// 1024 for 1, 4 or 8 bits per pixel and 0 for any other depth.
std::uint64_t ColorTableSize(const BitmapInfoHeader& header);
// Bytes of one row: ((biWidth x biBitCount + 31) / 32) x 4; nullopt for a
// negative width.
std::optional<std::uint64_t> RowSize(const BitmapInfoHeader& header);
// Image bytes S = row bytes x biHeight; nullopt for a negative width or
// height or when S does not fit in 32 bits.
std::optional<std::uint32_t> ImageSize(const BitmapInfoHeader& header);

// Depth D of the packed DIB for a source of planes x bitsPerPixel (a 16-bit
// product): 16 and 32 become 24 when force24 is set, every other depth stays.
std::uint16_t DibDepth(std::uint16_t planes, std::uint16_t bitsPerPixel, bool force24);

// A picture as the display holds it: width x height pixels 0xAARRGGBB
// (QImage::Format_RGB32; alpha ignored), top row first, and the depth of the
// device it belongs to. The pixels are what a device of that depth shows.
struct SourceBitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 32;
    const std::uint32_t* pixels = nullptr;
    std::ptrdiff_t strideInPixels = 0;
};

// Palette entries as COLORREFs (bits 24..31 ignored).
using Palette = std::vector<COLORREF>;

// The palette used when none is given: for 1 bit black and white; for 4 bits
// the 16 colours of the classic text-mode set; for 8 bits a 6 x 6 x 6 colour
// cube (levels 0, 51, .. 255) followed by 40 greys.
Palette DefaultPalette(std::uint16_t bitCount);

// The colour table of a 1, 4 or 8-bit DIB: the first 2^bitCount palette
// entries as RGBQUADs, entries beyond the palette zero. Empty for deeper DIBs.
std::vector<std::uint8_t> ColorTableFor(std::uint16_t bitCount, const Palette& palette);

// One row of pixels (0xAARRGGBB) at bitCount 1, 4, 8, 16 (5-5-5), 24 (blue,
// green, red) or 32 (blue, green, red, zero), with its zero filler: writes
// exactly RowSize bytes to `out`. For 1, 4 and 8 bits each pixel takes the
// index of the nearest palette colour (squared RGB distance, first wins),
// among the first min(palette size, 2^bitCount) entries; pixels are packed
// from the high bits of each byte.
void PackRow(const std::uint32_t* argb, std::int32_t width, std::uint16_t bitCount,
             const Palette& palette, std::uint8_t* out);

// Converts the bitmap into a packed DIB at depth DibDepth(planes, bpp,
// force24), with the colour table from `palette` (or DefaultPalette when it
// is null or empty) for depths up to 8, and biSizeImage set to S. None for an
// empty or oversized bitmap, a depth other than 1, 4, 8, 16, 24 or 32, or a
// failed allocation.
std::optional<PackedDib> MakePackedDib(const SourceBitmap& bitmap, const Palette* palette,
                                       bool force24);
