// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/PackedDib.h"

#include "engine/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

// Turns 32-bit pixels into a packed DIB: one block holding the info header, the colour table and
// the rows, bottom row first. MakePackedDib settles the depth, checks the total size in 64 bits,
// then allocates once and fills the block in that order. The header reader and writer share the
// same fixed offsets and must change together. The size helpers also serve headers read back from
// a block, so they cannot assume sensible dimensions.
BitmapInfoHeader ReadInfoHeader(const std::uint8_t* b)
{
    BitmapInfoHeader h;
    h.biSize = GetLe32(b + 0);
    h.biWidth = (std::int32_t)GetLe32(b + 4);
    h.biHeight = (std::int32_t)GetLe32(b + 8);
    h.biPlanes = GetLe16(b + 12);
    h.biBitCount = GetLe16(b + 14);
    h.biCompression = GetLe32(b + 16);
    h.biSizeImage = GetLe32(b + 20);
    h.biXPelsPerMeter = (std::int32_t)GetLe32(b + 24);
    h.biYPelsPerMeter = (std::int32_t)GetLe32(b + 28);
    h.biClrUsed = GetLe32(b + 32);
    h.biClrImportant = GetLe32(b + 36);
    return h;
}

void WriteInfoHeader(std::uint8_t* b, const BitmapInfoHeader& h)
{
    PutLe32(b + 0, h.biSize);
    PutLe32(b + 4, (std::uint32_t)h.biWidth);
    PutLe32(b + 8, (std::uint32_t)h.biHeight);
    PutLe16(b + 12, h.biPlanes);
    PutLe16(b + 14, h.biBitCount);
    PutLe32(b + 16, h.biCompression);
    PutLe32(b + 20, h.biSizeImage);
    PutLe32(b + 24, (std::uint32_t)h.biXPelsPerMeter);
    PutLe32(b + 28, (std::uint32_t)h.biYPelsPerMeter);
    PutLe32(b + 32, h.biClrUsed);
    PutLe32(b + 36, h.biClrImportant);
}

// A nonzero biClrUsed decides at any depth, at 4 bytes an entry. Otherwise a palette depth has its
// full table, so 8 bits give 256 * 4 = 1024.
std::uint64_t ColorTableSize(const BitmapInfoHeader& h)
{
    if (h.biClrUsed != 0)
        return 4ull * h.biClrUsed;
    switch (h.biBitCount) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    default: return 0;
    }
}

std::optional<std::uint64_t> RowSize(const BitmapInfoHeader& h)
{
    if (h.biWidth < 0)
        return std::nullopt;
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes.
    return ((std::uint64_t)h.biWidth * h.biBitCount + 31) / 32 * 4;
}

// Gives nullopt for a negative width or height and for sizes beyond 32 bits, which biSizeImage
// could not hold. A zero dimension gives 0.
std::optional<std::uint32_t> ImageSize(const BitmapInfoHeader& h)
{
    const auto row = RowSize(h);
    if (!row || h.biHeight < 0)
        return std::nullopt;
    const std::uint64_t s = *row * (std::uint64_t)h.biHeight;  // < 2^63: row < 2^50
    if (s > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return (std::uint32_t)s;
}

// The depth is planes times bits, kept to 16 bits. With force24, one plane of 32 bits becomes 24,
// while palette depths stay as they are.
std::uint16_t DibDepth(std::uint16_t planes, std::uint16_t bitsPerPixel, bool force24)
{
    // Unsigned: the two would be promoted to int, where 65535 x 65535 overflows.
    const auto d = (std::uint16_t)((unsigned)planes * bitsPerPixel);
    if ((d == 16 || d == 32) && force24)
        return 24;
    return d;
}

Palette DefaultPalette(std::uint16_t bitCount)
{
    switch (bitCount) {
    case 1: return {0x000000, 0xFFFFFF};
    case 4:
        return {MakeColorref(0, 0, 0),          MakeColorref(0, 0, 0xAA),
                MakeColorref(0, 0xAA, 0),       MakeColorref(0, 0xAA, 0xAA),
                MakeColorref(0xAA, 0, 0),       MakeColorref(0xAA, 0, 0xAA),
                MakeColorref(0xAA, 0x55, 0),    MakeColorref(0xAA, 0xAA, 0xAA),
                MakeColorref(0x55, 0x55, 0x55), MakeColorref(0x55, 0x55, 0xFF),
                MakeColorref(0x55, 0xFF, 0x55), MakeColorref(0x55, 0xFF, 0xFF),
                MakeColorref(0xFF, 0x55, 0x55), MakeColorref(0xFF, 0x55, 0xFF),
                MakeColorref(0xFF, 0xFF, 0x55), MakeColorref(0xFF, 0xFF, 0xFF)};
    case 8: {
        Palette p;
        // The 6 x 6 x 6 cube fills entries 0 to 215, with blue changing fastest, so a colour sits
        // at 36r + 6g + b.
        for (std::uint32_t r = 0; r < 6; ++r)
            for (std::uint32_t g = 0; g < 6; ++g)
                for (std::uint32_t b = 0; b < 6; ++b)
                    p.push_back(MakeColorref(r * 51, g * 51, b * 51));
        // Forty greys bring the total to 256. They run from 255 / 41 = 6 to 10200 / 41 = 248,
        // leaving out black and white, which the cube already has.
        for (std::uint32_t i = 1; i <= 40; ++i)
            p.push_back(MakeColorref(i * 255 / 41, i * 255 / 41, i * 255 / 41));
        return p;
    }
    default: return {};
    }
}

// The table is always full length for its depth: a short palette leaves black entries at the end,
// and extra colours are dropped. Each entry is blue, green, red and a zero byte.
std::vector<std::uint8_t> ColorTableFor(std::uint16_t bitCount, const Palette& palette)
{
    if (bitCount != 1 && bitCount != 4 && bitCount != 8)
        return {};
    const std::size_t entries = std::size_t{1} << bitCount;
    std::vector<std::uint8_t> table(entries * 4, 0);
    for (std::size_t i = 0; i < std::min(entries, palette.size()); ++i) {
        table[i * 4 + 0] = (std::uint8_t)BlueOf(palette[i]);
        table[i * 4 + 1] = (std::uint8_t)GreenOf(palette[i]);
        table[i * 4 + 2] = (std::uint8_t)RedOf(palette[i]);
    }
    return table;
}

namespace {

// Searches for the smallest squared RGB distance, at most 3 * 255 * 255 = 195075. On a tie the
// lowest index wins, and with no entries the result is 0. The caller keeps entries within the
// palette.
std::uint32_t NearestIndex(std::uint32_t argb, const Palette& palette, std::size_t entries)
{
    const int r = (int)((argb >> 16) & 0xFF), g = (int)((argb >> 8) & 0xFF), b = (int)(argb & 0xFF);
    std::uint32_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < entries; ++i) {
        const int dr = r - (int)RedOf(palette[i]), dg = g - (int)GreenOf(palette[i]),
                  db = b - (int)BlueOf(palette[i]);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = (std::uint32_t)i;
        }
    }
    return best;
}

}  // namespace

// Packs one row into `out`, which must have room for RowSize bytes, padding included. A width of
// zero or less writes nothing.
void PackRow(const std::uint32_t* argb, std::int32_t width, std::uint16_t bitCount,
             const Palette& palette, std::uint8_t* out)
{
    BitmapInfoHeader h;
    h.biWidth = width;
    h.biBitCount = bitCount;
    const std::uint64_t rowBytes = RowSize(h).value_or(0);
    // Clearing comes first because palette indices are ORed into their bytes, and because the
    // padding and the fourth byte of 32-bit pixels are not written later.
    std::memset(out, 0, (std::size_t)rowBytes);
    const std::size_t n = width > 0 ? (std::size_t)width : 0;
    switch (bitCount) {
    case 1:
    case 4:
    case 8: {
        const std::size_t entries = std::min(palette.size(), std::size_t{1} << bitCount);
        const unsigned perByte = 8u / bitCount;
        // Remembers the last colour, so a run of equal pixels costs one palette search.
        std::uint32_t lastPixel = 0, lastIndex = 0;
        bool haveLast = false;
        for (std::size_t x = 0; x < n; ++x) {
            // The top byte is masked off so that it cannot make equal colours look different.
            const std::uint32_t px = argb[x] & 0xFFFFFFu;
            if (!haveLast || px != lastPixel) {
                lastIndex = NearestIndex(px, palette, entries);
                lastPixel = px;
                haveLast = true;
            }
            // The leftmost pixel takes the highest bits. At 4 bits, pixel 0 is shifted by 4 and
            // pixel 1 by 0; at 1 bit, pixel 10 lands in byte 1 shifted by 5.
            const unsigned shift = 8u - bitCount * (unsigned)(x % perByte + 1);
            out[x / perByte] |= (std::uint8_t)(lastIndex << shift);
        }
        break;
    }
    case 16:
        for (std::size_t x = 0; x < n; ++x) {
            const std::uint32_t p = argb[x];
            // Keeps the top five bits of each channel, red highest: 0xFF8040 gives 31, 16 and 8,
            // packed as 0x7E08.
            const auto v = (std::uint16_t)((((p >> 19) & 0x1F) << 10) | (((p >> 11) & 0x1F) << 5) |
                                           ((p >> 3) & 0x1F));
            PutLe16(out + 2 * x, v);
        }
        break;
    case 24:
        for (std::size_t x = 0; x < n; ++x) {
            out[3 * x + 0] = (std::uint8_t)argb[x];
            out[3 * x + 1] = (std::uint8_t)(argb[x] >> 8);
            out[3 * x + 2] = (std::uint8_t)(argb[x] >> 16);
        }
        break;
    case 32:
        for (std::size_t x = 0; x < n; ++x) {
            out[4 * x + 0] = (std::uint8_t)argb[x];
            out[4 * x + 1] = (std::uint8_t)(argb[x] >> 8);
            out[4 * x + 2] = (std::uint8_t)(argb[x] >> 16);
        }
        break;
    default: break;
    }
}

std::optional<PackedDib> MakePackedDib(const SourceBitmap& bitmap, const Palette* palette,
                                       bool force24)
{
    // A stride below the width, negative ones included, would make rows overlap or run backwards,
    // so it is refused.
    if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.pixels == nullptr ||
        bitmap.strideInPixels < bitmap.width)
        return std::nullopt;
    BitmapInfoHeader h;
    h.biWidth = bitmap.width;
    h.biHeight = bitmap.height;
    h.biPlanes = 1;
    h.biBitCount = DibDepth(bitmap.planes, bitmap.bitsPerPixel, force24);
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return std::nullopt;
    }
    const auto image = ImageSize(h);
    if (!image)
        return std::nullopt;
    h.biSizeImage = *image;
    const std::uint64_t rowBytes = *RowSize(h);
    // A null or empty palette falls back to the default for the depth. The reference keeps the
    // chosen temporary alive to the end of the function.
    const Palette& colours =
        palette != nullptr && !palette->empty() ? *palette : DefaultPalette(h.biBitCount);
    const std::vector<std::uint8_t> table = ColorTableFor(h.biBitCount, colours);
    const std::uint64_t total = kInfoHeaderSize + table.size() + (std::uint64_t)h.biSizeImage;
    // Matters where size_t is 32 bits: the image alone may fit while header and table push the
    // total over.
    if (total > std::numeric_limits<std::size_t>::max())
        return std::nullopt;
    try {
        PackedDib block((std::size_t)total);
        WriteInfoHeader(block.data(), h);
        std::copy(table.begin(), table.end(), block.begin() + kInfoHeaderSize);
        std::uint8_t* rows = block.data() + kInfoHeaderSize + table.size();
        for (std::int32_t i = 0; i < bitmap.height; ++i) {
            const std::int32_t y = bitmap.height - 1 - i;  // bottom row first
            PackRow(bitmap.pixels + (std::ptrdiff_t)y * bitmap.strideInPixels, bitmap.width,
                    h.biBitCount, colours, rows + (std::size_t)i * rowBytes);
        }
        return block;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}
