// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PNG files: 8-bit RGB without alpha, or 8-bit indexed colour when the
// caller gives a palette, not interlaced, with a pHYs chunk in dots per
// metre. Written through AtomicFileWriter, so a file that cannot be created
// or fully written throws FileError and leaves any existing file as it was.
//
// The chunks are written here and the image data compressed with zlib: the
// rows are gathered, filtered, into a batch of about 8 MiB, and the batch is
// cut into segments of about 128 KiB that the render's threads compress at
// once, each as raw deflate primed with the 32 KiB before it. Every segment
// but the picture's last ends on a byte boundary (a sync flush), so their
// outputs joined after one zlib header form one zlib stream, whose Adler-32
// is joined from the segments' own. Memory stays at one batch, its
// compressed segments and a deflate state per thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// True when the name ends in ".png" in any mix of case: the file is then
// written as PNG, any other name as BMP.
bool IsPngPath(std::string_view path);

// The palette of a picture whose every pixel is one of the `count` colours
// of `table` (0xAARRGGBB, alpha ignored): those colours without repeats, in
// the order first met, alpha cleared, when there are at most 256 of them;
// none when there are more, and the picture is then written as RGB.
std::optional<std::vector<std::uint32_t>> PaletteOf(const std::uint32_t* table, std::size_t count);

// A PNG file written row by row, top row first: the header chunks at
// construction, then exactly `height` rows through WriteRow or WriteRows,
// then Commit puts the file in place.
class PngStreamWriter {
public:
    // dotsPerMeterX and Y go into pHYs (unit: metre); when either is not
    // positive no pHYs is written. With a palette (1 to 256 colours
    // 0xAARRGGBB, alpha ignored) the file is indexed colour and every pixel
    // must be one of its colours; without one it is RGB. `threads` is the
    // number of threads that compress (0: all processors this process may
    // run on). Throws std::invalid_argument for an edge that is not
    // positive or a palette of more than 256 colours, std::runtime_error for
    // an edge beyond 1,000,000 pixels and FileError when the file cannot be
    // created.
    PngStreamWriter(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                    std::int32_t dotsPerMeterX, std::int32_t dotsPerMeterY,
                    std::vector<std::uint32_t> palette = {}, std::int32_t threads = 0);
    ~PngStreamWriter();
    PngStreamWriter(const PngStreamWriter&) = delete;
    PngStreamWriter& operator=(const PngStreamWriter&) = delete;

    // The next row down, `width` pixels 0xAARRGGBB (alpha ignored). Both
    // row calls throw std::logic_error for more rows than the picture has,
    // or after an earlier failure; std::invalid_argument for a pixel missing
    // from the palette; FileError when the file cannot be written.
    void WriteRow(const std::uint32_t* argb);
    // The next `count` rows down, row r at argb + r * strideInPixels; the
    // rows are converted and filtered on the render's threads.
    void WriteRows(const std::uint32_t* argb, std::ptrdiff_t strideInPixels, std::int32_t count);
    // Throws std::logic_error when rows are missing, FileError on failure.
    void Commit();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
