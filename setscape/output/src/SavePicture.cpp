// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/SavePicture.h"

#include "output/BmpFile.h"
#include "output/PngFile.h"

#include <algorithm>
#include <new>
#include <vector>

bool SavePictureAsBmp(const PictureView& source, std::int32_t x, std::int32_t y, std::int32_t cx,
                      std::int32_t cy, const std::filesystem::path& path, bool force24)
{
    if (cx <= 0 || cy <= 0)
        return false;
    std::vector<std::uint32_t> copy;
    try {
        copy.assign((std::size_t)cx * (std::size_t)cy, 0xFF000000u);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::int64_t row = 0; row < cy; ++row) {
        const std::int64_t sy = y + row;
        if (source.pixels == nullptr || sy < 0 || sy >= source.height)
            continue;
        const std::uint32_t* src = source.pixels + sy * source.strideInPixels;
        std::uint32_t* dst = copy.data() + row * cx;
        for (std::int64_t col = 0; col < cx; ++col) {
            const std::int64_t sx = x + col;
            if (sx >= 0 && sx < source.width)
                dst[col] = src[sx];
        }
    }
    const SourceBitmap bitmap{cx, cy, 1, 32, copy.data(), cx};
    std::optional<PackedDib> block = MakePackedDib(bitmap, nullptr, force24);
    copy = {};
    if (!block)
        return false;
    WriteBmpFile(path, *block);
    return true;
}

bool SavePictureAsPng(const PictureView& source, std::int32_t x, std::int32_t y, std::int32_t cx,
                      std::int32_t cy, const std::filesystem::path& path,
                      std::int32_t dotsPerMeterX, std::int32_t dotsPerMeterY)
{
    if (cx <= 0 || cy <= 0)
        return false;
    PngStreamWriter file(path, cx, cy, dotsPerMeterX, dotsPerMeterY);
    std::vector<std::uint32_t> row((std::size_t)cx);
    for (std::int64_t r = 0; r < cy; ++r) {
        std::fill(row.begin(), row.end(), 0xFF000000u);
        const std::int64_t sy = y + r;
        if (source.pixels != nullptr && sy >= 0 && sy < source.height) {
            const std::uint32_t* src = source.pixels + sy * source.strideInPixels;
            for (std::int64_t col = 0; col < cx; ++col) {
                const std::int64_t sx = x + col;
                if (sx >= 0 && sx < source.width)
                    row[(std::size_t)col] = src[sx];
            }
        }
        file.WriteRow(row.data());
    }
    file.Commit();
    return true;
}
