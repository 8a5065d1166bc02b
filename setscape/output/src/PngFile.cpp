// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/PngFile.h"

#include "common/Ascii.h"
#include "engine/PoolTasks.h"
#include "output/AtomicFile.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

bool IsPngPath(std::string_view path)
{
    return EndsWithFold(path, ".png");
}

namespace {

constexpr std::size_t kBatchBytes = 8u << 20;          // filtered rows compressed at once
constexpr std::size_t kSegmentBytes = 128u << 10;      // one task's share of a batch
constexpr std::size_t kWindow = 32768;                 // deflate's window, the priming
constexpr std::int32_t kMaxEdge = 1000000;             // pixels, either way
constexpr std::size_t kMaxColours = 256;               // in a palette
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x9C};  // deflate, 32 KiB window, level 6
constexpr std::uint8_t kFilterUp = 2;                  // each byte less the one above

// Colours 0x00RRGGBB to palette indices: open addressing in four slots a
// colour, so a search ends after a probe or two.
class ColourIndex {
public:
    ColourIndex() { m_keys.fill(kEmpty); }

    // The index of `rgb`, or -1 when it has none.
    int Find(std::uint32_t rgb) const
    {
        for (std::uint32_t s = Slot(rgb);; s = (s + 1) & kMask) {
            if (m_keys[s] == rgb)
                return m_values[s];
            if (m_keys[s] == kEmpty)
                return -1;
        }
    }
    // Gives `rgb` the index `value`; only for a colour not yet there, while
    // fewer than 256 are.
    void Add(std::uint32_t rgb, std::size_t value)
    {
        std::uint32_t s = Slot(rgb);
        while (m_keys[s] != kEmpty)
            s = (s + 1) & kMask;
        m_keys[s] = rgb;
        m_values[s] = (std::uint8_t)value;
        ++m_count;
    }
    std::size_t Count() const { return m_count; }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;  // no colour: the high byte is zero
    static constexpr std::uint32_t kMask = 1023;
    static std::uint32_t Slot(std::uint32_t rgb) { return (rgb * 0x9E3779B1u) >> 22; }

    std::array<std::uint32_t, kMask + 1> m_keys;
    std::array<std::uint8_t, kMask + 1> m_values{};
    std::size_t m_count = 0;
};

void PutBe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = (std::uint8_t)(v >> 24);
    p[1] = (std::uint8_t)(v >> 16);
    p[2] = (std::uint8_t)(v >> 8);
    p[3] = (std::uint8_t)v;
}

// One piece of a chunk's data.
struct Piece {
    const std::uint8_t* data;
    std::size_t size;
};

// A batch's share for one task: its deflate output and checksum.
struct Segment {
    std::unique_ptr<std::uint8_t[]> out;
    std::size_t capacity = 0;
    std::size_t size = 0;
    uLong adler = 0;
    bool failed = false;
};

}  // namespace

std::optional<std::vector<std::uint32_t>> PaletteOf(const std::uint32_t* table, std::size_t count)
{
    ColourIndex index;
    std::vector<std::uint32_t> palette;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t rgb = table[i] & 0xFFFFFFu;
        if (index.Find(rgb) >= 0)
            continue;
        if (index.Count() == kMaxColours)
            return std::nullopt;
        index.Add(rgb, palette.size());
        palette.push_back(rgb);
    }
    if (palette.empty())
        return std::nullopt;
    return palette;
}

struct PngStreamWriter::Impl {
    Impl(const std::filesystem::path& path, std::int32_t w, std::int32_t h,
         std::vector<std::uint32_t> colours, std::int32_t threadCount);

    void WriteChunk(const char* type, std::initializer_list<Piece> pieces);
    void WriteHeaderChunks(std::int32_t dotsPerMeterX, std::int32_t dotsPerMeterY);
    // One row's bytes unfiltered: an index a pixel, or red, green and blue.
    // False when a pixel is not in the palette.
    bool ConvertRow(const std::uint32_t* argb, std::uint8_t* out) const;
    // `count` rows into the batch from its row rowsInBatch on, converted
    // and filtered; then `previous` holds the last of them.
    void FillBatch(const std::uint32_t* argb, std::ptrdiff_t stride, std::int32_t count);
    // Compresses the batch's rows, writes them as IDAT chunks and empties
    // the batch; `last` when they end the picture.
    void CompressBatch(bool last);
    void WriteSegments(std::size_t rawBytes, std::size_t segmentBytes, std::size_t segmentCount,
                       bool last);
    void KeepTail(std::size_t rawBytes);

    // The rows of one FillBatch, filled by tasks of segmentRows rows each.
    struct FillJob {
        Impl* impl;
        const std::uint32_t* argb;
        std::ptrdiff_t stride;
        std::int32_t count;
        std::atomic<bool> missing{false};
    };
    struct CompressJob {
        Impl* impl;
        std::size_t rawBytes;
        std::size_t segmentBytes;
        bool last;
    };
    static void CompressSegment(void* context, std::int32_t i);

    AtomicFileWriter file;
    std::int32_t width;
    std::int32_t rowsLeft;
    std::int32_t threads;
    std::vector<std::uint32_t> palette;  // empty: RGB
    ColourIndex index;
    std::size_t rowBytes;      // a row's pixel bytes
    std::size_t rowRaw;        // and its filter byte
    std::int32_t batchRows;    // rows of a full batch
    std::int32_t segmentRows;  // rows of a task, both to fill and to compress
    std::int32_t rowsInBatch = 0;
    std::unique_ptr<std::uint8_t[]> batch;  // batchRows filtered rows
    std::vector<std::uint8_t> previous;     // the last row given, unfiltered; zeros at first
    std::vector<std::uint8_t> scratch;      // a row for each fill task
    std::vector<std::uint8_t> tail;         // the stream's last bytes before the batch
    std::vector<Segment> segments;
    uLong adler = adler32(0, nullptr, 0);  // of every byte compressed so far
    bool headerWritten = false;
    bool failed = false;
};

PngStreamWriter::Impl::Impl(const std::filesystem::path& path, std::int32_t w, std::int32_t h,
                            std::vector<std::uint32_t> colours, std::int32_t threadCount)
    : file(path), width(w), rowsLeft(h), threads(threadCount), palette(std::move(colours))
{
    // A repeated colour takes the first of its indices.
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (index.Find(palette[i] & 0xFFFFFFu) < 0)
            index.Add(palette[i] & 0xFFFFFFu, i);
    rowBytes = (std::size_t)w * (palette.empty() ? 3 : 1);
    rowRaw = rowBytes + 1;
    batchRows = (std::int32_t)std::clamp<std::size_t>(kBatchBytes / rowRaw, 1, (std::size_t)h);
    segmentRows =
        (std::int32_t)std::clamp<std::size_t>(kSegmentBytes / rowRaw, 1, (std::size_t)batchRows);
    batch = std::make_unique_for_overwrite<std::uint8_t[]>((std::size_t)batchRows * rowRaw);
    previous.assign(rowBytes, 0);
    const std::size_t tasks = (std::size_t)((batchRows + segmentRows - 1) / segmentRows);
    scratch.resize(tasks * rowBytes);
    segments.resize(tasks);
    const std::size_t segmentBytes = (std::size_t)segmentRows * rowRaw;
    for (Segment& s : segments) {
        // Beyond deflate's bound: the sync flush's empty block and room
        // to spare. Not zeroed, so untouched pages cost no memory.
        s.capacity = compressBound((uLong)segmentBytes) + 1024;
        s.out = std::make_unique_for_overwrite<std::uint8_t[]>(s.capacity);
    }
}

void PngStreamWriter::Impl::WriteChunk(const char* type, std::initializer_list<Piece> pieces)
{
    std::size_t length = 0;
    for (const Piece& p : pieces)
        length += p.size;
    std::uint8_t head[8];
    PutBe32(head, (std::uint32_t)length);
    std::copy(type, type + 4, head + 4);
    uLong crc = crc32(crc32(0, nullptr, 0), head + 4, 4);
    file.Write(head, sizeof head);
    for (const Piece& p : pieces) {
        crc = crc32(crc, p.data, (uInt)p.size);
        file.Write(p.data, p.size);
    }
    std::uint8_t end[4];
    PutBe32(end, (std::uint32_t)crc);
    file.Write(end, sizeof end);
}

void PngStreamWriter::Impl::WriteHeaderChunks(std::int32_t dotsPerMeterX,
                                              std::int32_t dotsPerMeterY)
{
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    file.Write(kSignature, sizeof kSignature);
    std::uint8_t ihdr[13] = {};
    PutBe32(ihdr, (std::uint32_t)width);
    PutBe32(ihdr + 4, (std::uint32_t)rowsLeft);
    ihdr[8] = 8;                        // bits a sample
    ihdr[9] = palette.empty() ? 2 : 3;  // RGB or indexed; methods 0, not interlaced
    WriteChunk("IHDR", {{ihdr, sizeof ihdr}});
    if (dotsPerMeterX > 0 && dotsPerMeterY > 0) {
        std::uint8_t phys[9];
        PutBe32(phys, (std::uint32_t)dotsPerMeterX);
        PutBe32(phys + 4, (std::uint32_t)dotsPerMeterY);
        phys[8] = 1;  // the metre
        WriteChunk("pHYs", {{phys, sizeof phys}});
    }
    if (!palette.empty()) {
        std::vector<std::uint8_t> plte;
        for (const std::uint32_t c : palette)
            plte.insert(plte.end(),
                        {(std::uint8_t)(c >> 16), (std::uint8_t)(c >> 8), (std::uint8_t)c});
        WriteChunk("PLTE", {{plte.data(), plte.size()}});
    }
}

bool PngStreamWriter::Impl::ConvertRow(const std::uint32_t* argb, std::uint8_t* out) const
{
    if (palette.empty()) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t p = argb[x];
            *out++ = (std::uint8_t)(p >> 16);
            *out++ = (std::uint8_t)(p >> 8);
            *out++ = (std::uint8_t)p;
        }
        return true;
    }
    // Neighbours mostly share a colour: the last one found is tried first.
    std::uint32_t lastColour = 0xFFFFFFFFu;
    int lastIndex = 0;
    for (std::int32_t x = 0; x < width; ++x) {
        const std::uint32_t rgb = argb[x] & 0xFFFFFFu;
        if (rgb != lastColour) {
            lastIndex = index.Find(rgb);
            if (lastIndex < 0)
                return false;
            lastColour = rgb;
        }
        out[x] = (std::uint8_t)lastIndex;
    }
    return true;
}

void PngStreamWriter::Impl::FillBatch(const std::uint32_t* argb, std::ptrdiff_t stride,
                                      std::int32_t count)
{
    FillJob job{this, argb, stride, count};
    const auto task = [](void* context, std::int32_t i) {
        auto& j = *static_cast<FillJob*>(context);
        Impl& m = *j.impl;
        const std::int32_t first = i * m.segmentRows;
        const std::int32_t end = std::min(j.count, first + m.segmentRows);
        const auto slot = [&](std::int32_t r) {
            return m.batch.get() + (std::size_t)(m.rowsInBatch + r) * m.rowRaw;
        };
        bool ok = true;
        for (std::int32_t r = first; r < end; ++r) {
            slot(r)[0] = kFilterUp;
            ok = m.ConvertRow(j.argb + r * j.stride, slot(r) + 1) && ok;
        }
        // The row above the task's first: the caller's, or the last row of
        // the call before.
        const std::uint8_t* above = m.previous.data();
        if (first > 0) {
            std::uint8_t* row = m.scratch.data() + (std::size_t)i * m.rowBytes;
            ok = m.ConvertRow(j.argb + (first - 1) * j.stride, row) && ok;
            above = row;
        }
        // From the bottom up, so that each row above is still unfiltered.
        for (std::int32_t r = end - 1; r >= first; --r) {
            std::uint8_t* cur = slot(r) + 1;
            const std::uint8_t* up = r > first ? slot(r - 1) + 1 : above;
            for (std::size_t b = 0; b < m.rowBytes; ++b)
                cur[b] = (std::uint8_t)(cur[b] - up[b]);
        }
        if (!ok)
            j.missing.store(true, std::memory_order_relaxed);
    };
    RunPoolTasks((count + segmentRows - 1) / segmentRows, threads, task, &job);
    if (job.missing.load())
        throw std::invalid_argument("PNG encoder: a pixel's colour is not in the palette");
    ConvertRow(argb + (count - 1) * stride, previous.data());
}

// Segment i of the batch as raw deflate primed with the 32 KiB before it,
// ending with a sync flush, or with the stream's end for the last one.
void PngStreamWriter::Impl::CompressSegment(void* context, std::int32_t i)
{
    const auto& j = *static_cast<const CompressJob*>(context);
    Impl& m = *j.impl;
    Segment& s = m.segments[(std::size_t)i];
    s.failed = true;
    const std::size_t start = (std::size_t)i * j.segmentBytes;
    const std::size_t size = std::min(j.segmentBytes, j.rawBytes - start);
    const std::uint8_t* in = m.batch.get() + start;
    const bool end = j.last && start + size == j.rawBytes;
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    // Every segment but a batch's first is longer than the window, so the
    // window before one lies either in the batch or in the tail.
    const std::uint8_t* dictionary = start > 0 ? in - kWindow : m.tail.data();
    const std::size_t dictionarySize = start > 0 ? kWindow : m.tail.size();
    bool ok =
        dictionarySize == 0 || deflateSetDictionary(&z, dictionary, (uInt)dictionarySize) == Z_OK;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = (uInt)size;
    z.next_out = s.out.get();
    z.avail_out = (uInt)s.capacity;
    if (ok) {
        const int status = deflate(&z, end ? Z_FINISH : Z_SYNC_FLUSH);
        // A flush is complete only when deflate left output room.
        ok = end ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    }
    s.size = s.capacity - z.avail_out;
    s.adler = adler32(adler32(0, nullptr, 0), in, (uInt)size);
    deflateEnd(&z);
    s.failed = !ok;
}

void PngStreamWriter::Impl::CompressBatch(bool last)
{
    const std::size_t rawBytes = (std::size_t)rowsInBatch * rowRaw;
    const std::size_t segmentBytes = (std::size_t)segmentRows * rowRaw;
    const std::size_t count = (rawBytes + segmentBytes - 1) / segmentBytes;
    CompressJob job{this, rawBytes, segmentBytes, last};
    RunPoolTasks((std::int32_t)count, threads, &CompressSegment, &job);
    for (std::size_t i = 0; i < count; ++i)
        if (segments[i].failed)
            throw std::runtime_error("PNG encoder: deflate failed");
    WriteSegments(rawBytes, segmentBytes, count, last);
    KeepTail(rawBytes);
    rowsInBatch = 0;
}

void PngStreamWriter::Impl::WriteSegments(std::size_t rawBytes, std::size_t segmentBytes,
                                          std::size_t segmentCount, bool last)
{
    for (std::size_t i = 0; i < segmentCount; ++i) {
        const Segment& s = segments[i];
        const std::size_t size = std::min(segmentBytes, rawBytes - i * segmentBytes);
        adler = adler32_combine(adler, s.adler, (z_off_t)size);
        const Piece header{kZlibHeader, headerWritten ? 0u : sizeof kZlibHeader};
        std::uint8_t trailer[4];
        PutBe32(trailer, (std::uint32_t)adler);
        const bool end = last && i + 1 == segmentCount;
        WriteChunk("IDAT", {header, {s.out.get(), s.size}, {trailer, end ? 4u : 0u}});
        headerWritten = true;
    }
}

void PngStreamWriter::Impl::KeepTail(std::size_t rawBytes)
{
    const std::uint8_t* raw = batch.get();
    if (rawBytes >= kWindow) {
        tail.assign(raw + rawBytes - kWindow, raw + rawBytes);
        return;
    }
    tail.insert(tail.end(), raw, raw + rawBytes);
    if (tail.size() > kWindow)
        tail.erase(tail.begin(), tail.end() - (std::ptrdiff_t)kWindow);
}

PngStreamWriter::PngStreamWriter(const std::filesystem::path& path, std::int32_t width,
                                 std::int32_t height, std::int32_t dotsPerMeterX,
                                 std::int32_t dotsPerMeterY, std::vector<std::uint32_t> palette,
                                 std::int32_t threads)
{
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("picture size out of range");
    if (palette.size() > kMaxColours)
        throw std::invalid_argument("more than 256 colours for a PNG palette");
    if (width > kMaxEdge || height > kMaxEdge)
        throw std::runtime_error("PNG encoder: an edge beyond 1,000,000 pixels");
    m_impl = std::make_unique<Impl>(path, width, height, std::move(palette), threads);
    m_impl->WriteHeaderChunks(dotsPerMeterX, dotsPerMeterY);
}

PngStreamWriter::~PngStreamWriter() = default;

void PngStreamWriter::WriteRow(const std::uint32_t* argb)
{
    WriteRows(argb, m_impl->width, 1);
}

void PngStreamWriter::WriteRows(const std::uint32_t* argb, std::ptrdiff_t strideInPixels,
                                std::int32_t count)
{
    Impl& impl = *m_impl;
    if (impl.failed)
        throw std::logic_error("the PNG encoder failed before");
    if (count < 0 || count > impl.rowsLeft)
        throw std::logic_error("more rows than the picture has");
    try {
        while (count > 0) {
            const std::int32_t take = std::min(count, impl.batchRows - impl.rowsInBatch);
            impl.FillBatch(argb, strideInPixels, take);
            impl.rowsInBatch += take;
            impl.rowsLeft -= take;
            argb += take * strideInPixels;
            count -= take;
            if (impl.rowsInBatch == impl.batchRows || impl.rowsLeft == 0)
                impl.CompressBatch(impl.rowsLeft == 0);
        }
    } catch (...) {
        impl.failed = true;
        throw;
    }
}

void PngStreamWriter::Commit()
{
    Impl& impl = *m_impl;
    if (impl.failed)
        throw std::logic_error("the PNG encoder failed before");
    if (impl.rowsLeft != 0)
        throw std::logic_error("rows missing from the picture");
    impl.failed = true;  // a second Commit finds the file gone
    impl.WriteChunk("IEND", {});
    impl.file.Commit();
}
