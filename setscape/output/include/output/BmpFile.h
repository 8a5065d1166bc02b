// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// BMP files: the 14-byte file header (bfType "BM", bfSize, two zero
// reserved words, bfOffBits) followed by a packed DIB. Files are written
// through AtomicFileWriter: a file that cannot be created or fully written
// throws FileError and leaves any existing file as it was.

#include "output/PackedDib.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

using BmpFileHeader = std::array<std::uint8_t, kFileHeaderSize>;

// The file header for a DIB with T table bytes and S image bytes: bfSize
// 54 + T + S, bfOffBits 54 + T. None when bfSize would not fit in 32 bits.
std::optional<BmpFileHeader> MakeBmpFileHeader(std::uint64_t tableSize, std::uint32_t imageSize);

// Writes the block as a BMP file. Returns false, creating no file, when the
// block is shorter than 40 bytes, its biSize is not 40, or its header asks
// for more bytes than the block holds (or than a BMP file can count).
// Otherwise stores the recomputed S into the block's biSizeImage, writes the
// file and returns true; a write failure throws FileError.
bool WriteBmpFile(const std::filesystem::path& path, PackedDib& block);

// A BMP file of 16, 24 or 32 bits per pixel written row by row, bottom row
// first, without holding the picture: the headers at construction, then
// exactly `height` calls of WriteRow, then Commit puts the file in place.
class BmpStreamWriter {
public:
    // Throws std::invalid_argument for a size or depth the format cannot
    // hold and FileError when the file cannot be created.
    BmpStreamWriter(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                    std::uint16_t bitCount);
    ~BmpStreamWriter();

    // The next row up, `width` pixels 0xAARRGGBB.
    void WriteRow(const std::uint32_t* argb);
    // Throws std::logic_error when rows are missing, FileError on failure.
    void Commit();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
