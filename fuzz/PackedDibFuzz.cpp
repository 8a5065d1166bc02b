// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: MakePackedDib over any bitmap description and palette, and
// WriteBmpFile over any block with any header values. A packed DIB is
// exactly 40 + T + S bytes with the header the data model gives and rows
// that decode back to the pixels; WriteBmpFile never reads past its block,
// writes 14 + 40 + T + S bytes with consistent headers when it accepts, and
// creates no file when it refuses. The first input byte picks the case.
#include "FuzzTarget.h"
#include "TempDir.h"

#include "ByteReader.h"
#include "output/BmpFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
}

std::uint32_t Le32(const std::uint8_t* p)
{
    return (std::uint32_t)p[0] | ((std::uint32_t)p[1] << 8) | ((std::uint32_t)p[2] << 16) |
           ((std::uint32_t)p[3] << 24);
}

// The file WriteBmpFile made from `block` (already updated by it).
void CheckBmpFile(const fs::path& file, const PackedDib& block)
{
    const BitmapInfoHeader h = ReadInfoHeader(block.data());
    const std::uint64_t t = ColorTableSize(h);
    const std::optional<std::uint32_t> s = ImageSize(h);
    FUZZ_CHECK(s.has_value());
    FUZZ_CHECK(h.biSizeImage == *s);
    const std::uint64_t n = kInfoHeaderSize + t + *s;
    FUZZ_CHECK(n <= block.size());
    const std::vector<std::uint8_t> bytes = ReadWhole(file);
    FUZZ_CHECK(bytes.size() == kFileHeaderSize + n);
    FUZZ_CHECK(bytes[0] == 'B' && bytes[1] == 'M');
    FUZZ_CHECK(Le32(&bytes[2]) == kFileHeaderSize + n);
    FUZZ_CHECK(Le32(&bytes[6]) == 0);
    FUZZ_CHECK(Le32(&bytes[10]) == kFileHeaderSize + kInfoHeaderSize + t);
    FUZZ_CHECK(std::equal(block.begin(), block.begin() + (std::ptrdiff_t)n,
                          bytes.begin() + kFileHeaderSize));
}

// Any block: the header and whatever follows, as the input gives them.
void FuzzWriteBmpFile(ByteReader& in)
{
    const std::string_view raw = in.Bytes(in.Remaining());
    PackedDib block(raw.begin(), raw.end());
    const fs::path file = FuzzTempDir() / "block.bmp";
    fs::remove(file);
    const PackedDib before = block;
    const bool written = WriteBmpFile(file, block);
    if (!written) {
        FUZZ_CHECK(!fs::exists(file));
        FUZZ_CHECK(block == before);
        return;
    }
    CheckBmpFile(file, block);
}

constexpr std::uint16_t kDepthChoices[8] = {1, 4, 8, 16, 24, 32, 2, 0};

// A bitmap of the input's pixels, then the DIB made of it.
void FuzzMakePackedDib(ByteReader& in)
{
    const std::uint8_t shape = in.U8();
    SourceBitmap bitmap;
    std::vector<std::uint32_t> pixels;
    bool huge = (shape & 0x80) != 0;
    if (huge) {
        // Sizes beyond what a BMP can count: refused before any pixel is read.
        bitmap.width = (std::int32_t)in.U32();
        bitmap.height = (std::int32_t)in.U32();
        pixels.assign(4, 0);
        bitmap.strideInPixels = bitmap.width;
    } else {
        bitmap.width = (std::int32_t)(in.U16() % 300) - 2;
        bitmap.height = (std::int32_t)(in.U8() % 40) - 1;
        bitmap.strideInPixels = bitmap.width + (in.U8() % 4);
    }
    bitmap.planes = (shape & 0x40) ? in.U16() : 1;
    bitmap.bitsPerPixel = (shape & 0x20) ? in.U16() : kDepthChoices[shape & 7];
    const bool force24 = (shape & 0x10) != 0;
    Palette palette;
    const std::size_t paletteSize = (shape & 0x08) ? in.U16() % 300 : 0;
    for (std::size_t i = 0; i < paletteSize; ++i)
        palette.push_back(in.U32());

    BitmapInfoHeader expected;
    expected.biWidth = bitmap.width;
    expected.biHeight = bitmap.height;
    expected.biBitCount = DibDepth(bitmap.planes, bitmap.bitsPerPixel, force24);
    const std::optional<std::uint32_t> s = ImageSize(expected);
    if (huge) {
        if (s && bitmap.width > 0 && bitmap.height > 0)
            return;  // a size that fits needs a real buffer of that size
    } else if (bitmap.width > 0 && bitmap.height > 0) {
        pixels.resize((std::size_t)bitmap.strideInPixels * (std::size_t)bitmap.height);
        for (std::uint32_t& p : pixels)
            p = in.Empty() ? 0xFF123456u : in.U32();
    }
    bitmap.pixels = pixels.empty() ? nullptr : pixels.data();

    const std::optional<PackedDib> dib = MakePackedDib(bitmap, &palette, force24);
    const std::uint16_t d = expected.biBitCount;
    const bool depthOk = d == 1 || d == 4 || d == 8 || d == 16 || d == 24 || d == 32;
    if (huge || bitmap.width <= 0 || bitmap.height <= 0 || !depthOk || !s) {
        FUZZ_CHECK(!dib);
        return;
    }
    FUZZ_CHECK(dib.has_value());
    const std::uint64_t t = d <= 8 ? 4ull << d : 0;
    FUZZ_CHECK(dib->size() == kInfoHeaderSize + t + *s);
    const BitmapInfoHeader h = ReadInfoHeader(dib->data());
    FUZZ_CHECK(h.biSize == 40 && h.biWidth == bitmap.width && h.biHeight == bitmap.height);
    FUZZ_CHECK(h.biPlanes == 1 && h.biBitCount == d && h.biCompression == 0);
    FUZZ_CHECK(h.biSizeImage == *s && h.biClrUsed == 0);

    // Rows bottom-up; the deep formats decode back to the pixels, the
    // palette formats give indices within the table.
    const std::uint64_t row = *RowSize(h);
    const std::size_t entries = std::min<std::size_t>(
        palette.empty() ? DefaultPalette(d).size() : palette.size(), std::size_t{1} << (d & 15));
    for (std::int32_t i = 0; i < bitmap.height; ++i) {
        const std::uint8_t* r = dib->data() + kInfoHeaderSize + t + (std::size_t)i * row;
        const std::uint32_t* src = bitmap.pixels + (std::size_t)(bitmap.height - 1 - i) *
                                                       (std::size_t)bitmap.strideInPixels;
        for (std::int32_t x = 0; x < bitmap.width; ++x) {
            const std::uint32_t p = src[x];
            switch (d) {
            case 32:
                FUZZ_CHECK(r[4 * x] == (std::uint8_t)p && r[4 * x + 1] == (std::uint8_t)(p >> 8) &&
                           r[4 * x + 2] == (std::uint8_t)(p >> 16) && r[4 * x + 3] == 0);
                break;
            case 24:
                FUZZ_CHECK(r[3 * x] == (std::uint8_t)p && r[3 * x + 1] == (std::uint8_t)(p >> 8) &&
                           r[3 * x + 2] == (std::uint8_t)(p >> 16));
                break;
            case 16: {
                const std::uint32_t v = r[2 * x] | (r[2 * x + 1] << 8);
                FUZZ_CHECK((v >> 10) == ((p >> 19) & 0x1F));
                FUZZ_CHECK(((v >> 5) & 0x1F) == ((p >> 11) & 0x1F));
                FUZZ_CHECK((v & 0x1F) == ((p >> 3) & 0x1F));
                break;
            }
            default: {
                const unsigned perByte = 8u / d;
                const unsigned shift = 8u - d * ((unsigned)x % perByte + 1);
                const unsigned index = (r[(unsigned)x / perByte] >> shift) & ((1u << d) - 1);
                FUZZ_CHECK(index < (entries ? entries : 1));
                break;
            }
            }
        }
        // The filler after the pixels is zero.
        const std::uint64_t used = ((std::uint64_t)bitmap.width * d + 7) / 8;
        for (std::uint64_t k = used; k < row; ++k)
            FUZZ_CHECK(r[k] == 0);
    }

    PackedDib block = *dib;
    const fs::path file = FuzzTempDir() / "dib.bmp";
    FUZZ_CHECK(WriteBmpFile(file, block));
    FUZZ_CHECK(block == *dib);
    CheckBmpFile(file, block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteReader in(data, size);
    if (in.U8() & 1)
        FuzzWriteBmpFile(in);
    else
        FuzzMakePackedDib(in);
    return 0;
}
