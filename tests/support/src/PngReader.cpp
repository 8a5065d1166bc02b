// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/PngReader.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

// Checks and decodes a PNG held in memory, accepting just non-interlaced 8-bit RGB or indexed
// images. One pass over the chunks checks framing, CRCs and order and gathers the IDAT bytes; a
// second inflates them row by row, undoes each row's filter and hands the colours to a callback.
// The first fault found is described in `problem` and ends the reading. ReadPng collects the rows
// into one image.
std::uint32_t Be32(const std::uint8_t* p)
{
    return (std::uint32_t)p[0] << 24 | (std::uint32_t)p[1] << 16 | (std::uint32_t)p[2] << 8 | p[3];
}

// Picks whichever of left, above and upper left lies nearest a + b - c, ties going to left, then
// above. For 10, 20, 15 the estimate is 15, so the upper left, at distance 0, wins.
int Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Undoes the filter of one row in place; `previous` is the row above (all
// zero for the first row). `bpp` bytes a pixel.
bool Unfilter(int type, std::uint8_t* row, const std::uint8_t* previous, std::size_t size,
              std::size_t bpp)
{
    // Left to right, because row[i - bpp] must already be unfiltered when it is used.
    for (std::size_t i = 0; i < size; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = previous[i];
        const int c = i >= bpp ? previous[i - bpp] : 0;
        int add = 0;
        switch (type) {
        case 0: add = 0; break;
        case 1: add = a; break;
        case 2: add = b; break;
        // Summed as int, so 255 and 255 average to 255 instead of wrapping first.
        case 3: add = (a + b) / 2; break;
        case 4: add = Paeth(a, b, c); break;
        default: return false;
        }
        // Addition is modulo 256: 250 + 10 stores 4.
        row[i] = (std::uint8_t)(row[i] + add);
    }
    return true;
}

}  // namespace

// An empty `problem` is the mark of success; fields read before a fault stay filled. Rows go out
// before the end of the stream is checked, so a caller may have received them all from a file that
// is then refused.
PngInfo
ReadPngRows(const std::vector<std::uint8_t>& f,
            const std::function<void(std::uint32_t y, const std::vector<COLORREF>& pixels)>& rowOut)
{
    PngInfo m;
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (f.size() < 8 || std::memcmp(f.data(), kSignature, 8) != 0) {
        m.problem = "no PNG signature";
        return m;
    }
    // The chunks: lengths, CRCs, order; IDAT data gathered.
    std::vector<std::uint8_t> idat;
    bool ended = false;
    for (std::size_t at = 8; !ended;) {
        // Length, type and CRC take 12 bytes even in an empty chunk. A file without IEND also
        // stops here, once `at` reaches its size.
        if (at + 12 > f.size()) {
            m.problem = "chunk cut short at byte " + std::to_string(at);
            return m;
        }
        const std::uint32_t length = Be32(&f[at]);
        if (length > 0x7FFFFFFFu || at + 12 + length > f.size()) {
            m.problem = "chunk length beyond the file at byte " + std::to_string(at);
            return m;
        }
        const std::string type(reinterpret_cast<const char*>(&f[at + 4]), 4);
        const std::uint8_t* data = &f[at + 8];
        // The CRC covers the type and the data but not the length field, hence the start at + 4
        // and the 4 extra bytes.
        const std::uint32_t crc =
            (std::uint32_t)crc32(crc32(0, nullptr, 0), &f[at + 4], length + 4);
        if (crc != Be32(data + length)) {
            m.problem = "bad CRC in " + type;
            return m;
        }
        if (m.chunks.empty() && type != "IHDR") {
            m.problem = "first chunk is " + type;
            return m;
        }
        // `chunks` still ends with the preceding chunk here, as this one is appended below.
        if (type == "IDAT" && !idat.empty() && m.chunks.back() != "IDAT") {
            m.problem = "IDAT chunks not consecutive";
            return m;
        }
        m.chunks.push_back(type);
        if (type == "IHDR") {
            if (length != 13) {
                m.problem = "IHDR of " + std::to_string(length) + " bytes";
                return m;
            }
            m.width = Be32(data);
            m.height = Be32(data + 4);
            m.bitDepth = data[8];
            m.colorType = data[9];
            m.compression = data[10];
            m.filter = data[11];
            m.interlace = data[12];
        } else if (type == "pHYs") {
            if (length != 9 || !idat.empty()) {
                m.problem = "pHYs malformed or after the image data";
                return m;
            }
            m.hasPhys = true;
            m.physX = Be32(data);
            m.physY = Be32(data + 4);
            m.physUnit = data[8];
        } else if (type == "PLTE") {
            if (!m.palette.empty() || !idat.empty() || length == 0 || length > 768 ||
                length % 3 != 0) {
                m.problem = "PLTE malformed, repeated or after the image data";
                return m;
            }
            // Red goes in the low byte: 11 22 33 (hex) becomes 0x00332211.
            for (std::uint32_t i = 0; i < length; i += 3)
                m.palette.push_back((COLORREF)data[i] | (COLORREF)data[i + 1] << 8 |
                                    (COLORREF)data[i + 2] << 16);
        } else if (type == "IDAT") {
            idat.insert(idat.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
            if (at + 12 + length != f.size()) {
                m.problem = "bytes after IEND";
                return m;
            }
        } else if (type == "tRNS" || (type[0] & 0x20) == 0) {
            // A capital first letter (bit 0x20 clear) marks a critical chunk, which a reader may
            // not skip. Other ancillary chunks pass unread; tRNS is refused although ancillary.
            m.problem = "unexpected chunk " + type;
            return m;
        }
        at += 12 + length;
    }
    const bool indexed = m.colorType == 3;
    if (m.width == 0 || m.height == 0 || m.bitDepth != 8 || (m.colorType != 2 && !indexed) ||
        m.compression != 0 || m.filter != 0 || m.interlace != 0) {
        m.problem = "IHDR is not 8-bit RGB or indexed, methods 0, non-empty";
        return m;
    }
    // Equal in both bad cases: indexed with no palette, or RGB with one.
    if (indexed == m.palette.empty()) {
        m.problem = indexed ? "indexed colour without PLTE" : "PLTE in an RGB file";
        return m;
    }
    if (idat.empty()) {
        m.problem = "no image data";
        return m;
    }

    // The zlib stream, row by row: a filter byte, then 3 bytes a pixel, or
    // an index.
    const std::size_t bpp = indexed ? 1 : 3;
    const std::size_t rowBytes = (std::size_t)m.width * bpp;
    // `previous` starts as the zero row the filters expect above the first; `current` has one byte
    // more for the filter type.
    std::vector<std::uint8_t> previous(rowBytes, 0), current(rowBytes + 1);
    std::vector<COLORREF> pixels(m.width);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        m.problem = "inflateInit failed";
        return m;
    }
    z.next_in = idat.data();
    z.avail_in = (uInt)idat.size();
    int status = Z_OK;
    for (std::uint32_t y = 0; y < m.height; ++y) {
        z.next_out = current.data();
        z.avail_out = (uInt)current.size();
        // `status` carries over between rows, so once the stream has ended a further row gets no
        // bytes and fails below.
        while (z.avail_out > 0 && status == Z_OK)
            status = inflate(&z, Z_NO_FLUSH);
        if (z.avail_out > 0) {
            m.problem = "image data ends in row " + std::to_string(y);
            break;
        }
        m.filterTypes.insert(current[0]);
        if (!Unfilter(current[0], current.data() + 1, previous.data(), rowBytes, bpp)) {
            m.problem =
                "filter type " + std::to_string(current[0]) + " in row " + std::to_string(y);
            break;
        }
        // Declared outside the loop so that stopping short of the width reveals a bad index.
        std::uint32_t x = 0;
        for (; x < m.width; ++x) {
            const std::uint8_t* p = &current[1 + (std::size_t)x * bpp];
            if (indexed && *p >= m.palette.size())
                break;
            pixels[x] = indexed ? m.palette[*p]
                                : (COLORREF)p[0] | (COLORREF)p[1] << 8 | (COLORREF)p[2] << 16;
        }
        if (x < m.width) {
            m.problem =
                "index beyond the palette at " + std::to_string(x) + "," + std::to_string(y);
            break;
        }
        // `pixels` is reused for the next row, so the callback must copy what it keeps.
        rowOut(y, pixels);
        std::memcpy(previous.data(), current.data() + 1, rowBytes);
    }
    if (m.problem.empty()) {
        // The stream must end exactly after the last row.
        std::uint8_t extra = 0;
        // One spare byte detects surplus data: if inflate fills it, the image holds more than its
        // rows.
        z.next_out = &extra;
        z.avail_out = 1;
        if (status == Z_OK)
            status = inflate(&z, Z_FINISH);
        if (status != Z_STREAM_END || z.avail_out == 0)
            m.problem = "image data does not end after the last row";
        else if (z.avail_in != 0)
            m.problem = "bytes after the zlib stream";
    }
    // Faults after inflateInit break instead of returning, so that this still frees zlib's state.
    inflateEnd(&z);
    return m;
}

// After a fault `pixels` holds just the rows delivered before it and can be shorter than width
// times height.
PngImage ReadPng(const std::vector<std::uint8_t>& file)
{
    PngImage image;
    image.info = ReadPngRows(file, [&](std::uint32_t, const std::vector<COLORREF>& row) {
        image.pixels.insert(image.pixels.end(), row.begin(), row.end());
    });
    return image;
}
