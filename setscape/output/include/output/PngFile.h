// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PNG files: 8-bit RGB without alpha, not interlaced, with a pHYs chunk in
// dots per metre. Written through AtomicFileWriter, so a file that cannot be
// created or fully written throws FileError and leaves any existing file as
// it was. The encoder is libpng; the file is produced row by row and never
// holds more than one row of the picture.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

// True when the name ends in ".png" in any mix of case: the file is then
// written as PNG, any other name as BMP.
bool IsPngPath(std::string_view path);

// A PNG file written row by row, top row first: the header chunks at
// construction, then exactly `height` calls of WriteRow, then Commit puts
// the file in place.
class PngStreamWriter {
public:
    // dotsPerMeterX and Y go into pHYs (unit: metre); when either is not
    // positive no pHYs is written. Throws std::invalid_argument for an edge
    // that is not positive, std::runtime_error with the encoder's text for
    // one it refuses (libpng's limit is 1,000,000 pixels) and FileError when
    // the file cannot be created.
    PngStreamWriter(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                    std::int32_t dotsPerMeterX, std::int32_t dotsPerMeterY);
    ~PngStreamWriter();
    PngStreamWriter(const PngStreamWriter&) = delete;
    PngStreamWriter& operator=(const PngStreamWriter&) = delete;

    // The next row down, `width` pixels 0xAARRGGBB (alpha ignored).
    void WriteRow(const std::uint32_t* argb);
    // Throws std::logic_error when rows are missing, FileError on failure.
    void Commit();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
