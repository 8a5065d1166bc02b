// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/BmpFile.h"

#include "engine/LittleEndian.h"
#include "output/AtomicFile.h"

#include <limits>
#include <stdexcept>
#include <vector>

// Writes BMP files through AtomicFileWriter, either from a finished packed DIB or one row at a
// time. Both ways work out the image size and build the file header first, so a file whose length
// would not fit in 32 bits is refused before the target is touched. Streaming needs exactly as
// many WriteRow calls as the height, then Commit. The height stored is positive, which in a BMP
// means the bottom row comes first.
std::optional<BmpFileHeader> MakeBmpFileHeader(std::uint64_t tableSize, std::uint32_t imageSize)
{
    const std::uint64_t offBits = kFileHeaderSize + kInfoHeaderSize + tableSize;
    const std::uint64_t fileSize = offBits + imageSize;
    if (fileSize > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    BmpFileHeader h{};
    PutLe16(&h[0], 0x4D42);
    PutLe32(&h[2], (std::uint32_t)fileSize);
    PutLe32(&h[10], (std::uint32_t)offBits);
    return h;
}

bool WriteBmpFile(const std::filesystem::path& path, PackedDib& block)
{
    if (block.size() < kInfoHeaderSize)
        return false;
    BitmapInfoHeader h = ReadInfoHeader(block.data());
    if (h.biSize != kInfoHeaderSize)
        return false;
    const std::uint64_t table = ColorTableSize(h);
    const auto image = ImageSize(h);
    if (!image)
        return false;
    const std::uint64_t n = kInfoHeaderSize + table + *image;
    // The block may be longer than its header calls for; only the first n bytes go to the file.
    if (n > block.size())
        return false;
    const auto fileHeader = MakeBmpFileHeader(table, *image);
    if (!fileHeader)
        return false;
    // The computed size replaces whatever the header held, and does so in the caller's own block.
    h.biSizeImage = *image;
    WriteInfoHeader(block.data(), h);

    AtomicFileWriter out(path);
    out.Write(fileHeader->data(), fileHeader->size());
    out.Write(block.data(), (std::size_t)n);
    out.Commit();
    return true;
}

struct BmpStreamWriter::Impl {
    Impl(const std::filesystem::path& path) : file(path) {}

    AtomicFileWriter file;
    std::int32_t width = 0;
    std::int32_t rowsLeft = 0;
    std::uint16_t bitCount = 0;
    std::vector<std::uint8_t> row;
};

BmpStreamWriter::BmpStreamWriter(const std::filesystem::path& path, std::int32_t width,
                                 std::int32_t height, std::uint16_t bitCount)
{
    // These depths have no colour table, hence the table size of 0 below and the empty palette in
    // WriteRow.
    if (bitCount != 16 && bitCount != 24 && bitCount != 32)
        throw std::invalid_argument("bit count must be 16, 24 or 32");
    BitmapInfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = bitCount;
    const auto image = ImageSize(h);
    // ImageSize accepts zero dimensions, so they are refused here.
    if (width <= 0 || height <= 0 || !image)
        throw std::invalid_argument("picture size out of range");
    const auto fileHeader = MakeBmpFileHeader(0, *image);
    if (!fileHeader)
        throw std::invalid_argument("picture too large for a BMP file");
    h.biSizeImage = *image;
    std::uint8_t info[kInfoHeaderSize];
    WriteInfoHeader(info, h);

    // The file is opened only after every check on the arguments has passed.
    m_impl = std::make_unique<Impl>(path);
    m_impl->width = width;
    m_impl->rowsLeft = height;
    m_impl->bitCount = bitCount;
    // RowSize has a value here because ImageSize succeeded.
    m_impl->row.resize((std::size_t)*RowSize(h));
    m_impl->file.Write(fileHeader->data(), fileHeader->size());
    m_impl->file.Write(info, sizeof info);
}

BmpStreamWriter::~BmpStreamWriter() = default;

void BmpStreamWriter::WriteRow(const std::uint32_t* argb)
{
    if (m_impl->rowsLeft <= 0)
        throw std::logic_error("more rows than the picture has");
    static const Palette kNone;
    PackRow(argb, m_impl->width, m_impl->bitCount, kNone, m_impl->row.data());
    m_impl->file.Write(m_impl->row.data(), m_impl->row.size());
    --m_impl->rowsLeft;
}

void BmpStreamWriter::Commit()
{
    // A short picture is never committed; destroying the writer then drops its temporary file.
    if (m_impl->rowsLeft != 0)
        throw std::logic_error("rows missing from the picture");
    m_impl->file.Commit();
}
