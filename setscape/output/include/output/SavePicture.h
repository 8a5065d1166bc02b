// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Save as BMP or PNG of a picture held as 32-bit pixels.

#include <cstddef>
#include <cstdint>
#include <filesystem>

// A picture of width x height pixels 0xAARRGGBB (QImage::Format_RGB32),
// top row first. The display it stands for has 32 bits per pixel.
struct PictureView {
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::uint32_t* pixels = nullptr;
    std::ptrdiff_t strideInPixels = 0;
};

// The cx x cy rectangle of a picture whose top left pixel is at column x,
// row y; it may reach outside the picture, whose pixels there are black.
struct CropRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
};

// Copies `rect` of the picture, converts it with MakePackedDib (no palette:
// the display is not palette-based) and writes it with WriteBmpFile.
// Returns false, creating no file, when no packed DIB could be made; true
// once the block was handed to the writer. A write failure throws FileError.
bool SavePictureAsBmp(const PictureView& source, const CropRect& rect,
                      const std::filesystem::path& path, bool force24);

// Writes `rect` of the picture as a PNG file, row by row from the picture,
// with dotsPerMeterX and Y in its pHYs chunk: indexed colour when the
// rectangle has at most 256 colours (black outside the picture counting as
// one), RGB otherwise. Returns false, creating no
// file, for an empty rectangle; true once written. A write failure throws
// FileError.
bool SavePictureAsPng(const PictureView& source, const CropRect& rect,
                      const std::filesystem::path& path, std::int32_t dotsPerMeterX,
                      std::int32_t dotsPerMeterY);
