// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/SavePicture.h"

#include "output/BmpFile.h"
#include "output/PngFile.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

// Row `row` of `rect` into dst, rect.cx pixels: the picture's pixels, black
// where the rectangle lies outside the picture.
void CopyCropRow(const PictureView& source, const CropRect& rect, std::int64_t row,
                 std::uint32_t* dst)
{
    // Filling first means that the early return and the skipped columns below leave black rather
    // than old data from the reused row buffer.
    std::fill(dst, dst + rect.cx, kBlack);
    // The 64-bit row keeps this sum from overflowing. With rect.y at -2, rows 0 and 1 stay black
    // and row 2 reads the picture's row 0.
    const std::int64_t sy = rect.y + row;
    if (source.pixels == nullptr || sy < 0 || sy >= source.height)
        return;
    const std::uint32_t* src = source.pixels + sy * source.strideInPixels;
    for (std::int64_t col = 0; col < rect.cx; ++col) {
        const std::int64_t sx = rect.x + col;
        if (sx >= 0 && sx < source.width)
            dst[col] = src[sx];
    }
}

}  // namespace

bool SavePictureAsBmp(const PictureView& source, const CropRect& rect,
                      const std::filesystem::path& path, bool force24)
{
    if (rect.cx <= 0 || rect.cy <= 0)
        return false;
    // Not zeroed: every row is written in full below.
    std::unique_ptr<std::uint32_t[]> copy;
    try {
        // The factors are widened before multiplying, since 50000 by 50000 pixels would overflow
        // 32 bits. Only a failure of this allocation is turned into false here.
        copy = std::make_unique_for_overwrite<std::uint32_t[]>((std::size_t)rect.cx *
                                                               (std::size_t)rect.cy);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::int64_t row = 0; row < rect.cy; ++row)
        CopyCropRow(source, rect, row, copy.get() + row * rect.cx);
    const SourceBitmap bitmap{rect.cx, rect.cy, 1, 32, copy.get(), rect.cx};
    std::optional<PackedDib> block = MakePackedDib(bitmap, nullptr, force24);
    // Freed before writing, so that the crop and the packed block are not both held during the
    // file output.
    copy.reset();
    if (!block)
        return false;
    WriteBmpFile(path, *block);
    return true;
}

// Reads the crop twice, first for its colours and then to write it, so it needs memory for a row
// and not for the whole crop. An empty rectangle returns false; the writer reports its failures by
// throwing.
bool SavePictureAsPng(const PictureView& source, const CropRect& rect,
                      const std::filesystem::path& path, std::int32_t dotsPerMeterX,
                      std::int32_t dotsPerMeterY)
{
    if (rect.cx <= 0 || rect.cy <= 0)
        return false;
    std::vector<std::uint32_t> row((std::size_t)rect.cx);
    // The colours met so far, while there are at most 256 of them.
    std::optional<std::vector<std::uint32_t>> palette{std::in_place};
    for (std::int64_t r = 0; r < rect.cy && palette; ++r) {
        CopyCropRow(source, rect, r, row.data());
        palette->insert(palette->end(), row.begin(), row.end());
        // The known colours stand before the new row, so they keep their indices. With 250 known,
        // a row bringing 7 new ones makes 257, the result is nullopt and the loop stops.
        palette = PaletteOf(palette->data(), palette->size());
    }
    // Too many colours become an empty palette, which makes the writer store RGB.
    PngStreamWriter file(path, rect.cx, rect.cy, dotsPerMeterX, dotsPerMeterY,
                         palette.value_or(std::vector<std::uint32_t>{}));
    for (std::int64_t r = 0; r < rect.cy; ++r) {
        CopyCropRow(source, rect, r, row.data());
        file.WriteRow(row.data());
    }
    // Commit throws unless all rect.cy rows were given, so it must follow the loop.
    file.Commit();
    return true;
}
