// SPDX-License-Identifier: GPL-3.0-or-later
// PNG output: the streamed writer and the picture save, each file read back
// by the tests' own decoder (zlib only) and compared pixel by pixel, in RGB
// and indexed colour and on 1, 2 and 15 threads; the palette of a colour
// table; the choice of format by suffix; failures that keep the old file.
#include "output/PngFile.h"
#include "TestFiles.h"
#include "output/ClipboardSize.h"
#include "output/FileError.h"
#include "output/SavePicture.h"
#include "testsupport/PngReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>

namespace {

// An asymmetric colour per pixel with the alpha byte set, so that a
// red/blue swap, a lost channel or a transposed picture shows.
std::vector<std::uint32_t> Pattern(std::int32_t w, std::int32_t h)
{
    std::vector<std::uint32_t> px((std::size_t)w * (std::size_t)h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            px[(std::size_t)y * w + x] = 0x7F000000u | (std::uint32_t)(x * 7 + 3) % 256 << 16 |
                                         (std::uint32_t)(y * 13 + 1) % 256 << 8 |
                                         (std::uint32_t)(x * y + 200) % 256;
    return px;
}

// Colour number i of a picture in few colours: an odd multiplier is a
// bijection of 24 bits, so numbers below 2^24 give distinct colours.
std::uint32_t ColourNumber(std::uint32_t i)
{
    return (i * 0x3B1F27u + 0x102030u) & 0xFFFFFFu;
}

// A picture in `colours` colours, in runs and stripes as a render has them,
// with alpha bytes that differ from pixel to pixel.
std::vector<std::uint32_t> FewColours(std::int32_t w, std::int32_t h, std::uint32_t colours)
{
    std::vector<std::uint32_t> px((std::size_t)w * (std::size_t)h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            px[(std::size_t)y * w + x] =
                (std::uint32_t)(x + y) << 24 |
                ColourNumber((std::uint32_t)(x / 3 + y * y / 7 + x * y / 50) % colours);
    return px;
}

COLORREF AsColorref(std::uint32_t argb)
{
    return (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16;
}

// The first pixel of `png` that is not `px`, or "" when all are.
std::string FirstDifference(const PngImage& png, const std::vector<std::uint32_t>& px,
                            std::int32_t w)
{
    if (png.pixels.size() != px.size())
        return std::to_string(png.pixels.size()) + " pixels, not " + std::to_string(px.size());
    for (std::size_t i = 0; i < px.size(); ++i)
        if (png.pixels[i] != AsColorref(px[i]))
            return "pixel " + std::to_string(i % w) + "," + std::to_string(i / w);
    return "";
}

// Writes `px` (w x h) row by row, or `rowsPerCall` rows at a time, with
// the palette of its colours when `indexed`, on `threads` threads.
void WritePicture(const std::filesystem::path& path, const std::vector<std::uint32_t>& px,
                  std::int32_t w, std::int32_t h, bool indexed, std::int32_t threads,
                  std::int32_t rowsPerCall)
{
    std::vector<std::uint32_t> palette;
    if (indexed)
        palette = PaletteOf(px.data(), px.size()).value();
    PngStreamWriter file(path, w, h, 3781, 3781, palette, threads);
    if (rowsPerCall == 0) {
        for (std::int32_t y = 0; y < h; ++y)
            file.WriteRow(px.data() + (std::size_t)y * w);
        file.Commit();
        return;
    }
    // Calls of several rows get them with a stride wider than the picture,
    // in a colour no palette holds between the rows.
    const std::ptrdiff_t stride = w + 5;
    std::vector<std::uint32_t> wide((std::size_t)stride * (std::size_t)h, 0xFFFEFDFCu);
    for (std::int32_t y = 0; y < h; ++y)
        std::copy_n(px.data() + (std::size_t)y * w, w, wide.data() + y * stride);
    for (std::int32_t y = 0; y < h; y += rowsPerCall)
        file.WriteRows(wide.data() + y * stride, stride, std::min(rowsPerCall, h - y));
    file.Commit();
}

TEST(PngPath, TheSuffixDecidesInAnyCase)
{
    const struct {
        const char* path;
        bool png;
    } cases[] = {{"a.png", true},      {"A.PNG", true},  {"dir.d/x.Png", true},
                 {".png", true},       {"a.bmp", false}, {"a.png.bmp", false},
                 {"apng", false},      {"a.pn", false},  {"a.png ", false},
                 {"", false},          {"png", false},   {"a.pngx", false},
                 {"/tmp/x.pNg", true}, {"a.jpg", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsPngPath(c.path), c.png) << '"' << c.path << '"';
}

class PngFile : public TempDirTest {};

TEST_F(PngFile, StreamedRowsComeBackExactly)
{
    // colours 0: the RGB pattern; otherwise a picture in that many colours,
    // written with its palette, or with its first colour given twice (the
    // pixels of that colour take the first of its indices).
    const struct {
        std::int32_t w, h, dpmX, dpmY;
        std::uint32_t colours;
        bool repeated;
    } cases[] = {{1, 1, 3781, 3781, 0, false}, {5, 3, 3780, 4724, 0, false},
                 {130, 131, 1, 2, 0, false},   {400, 7, 0, 0, 0, false},
                 {1, 1, 3781, 3781, 1, false}, {5, 3, 3780, 4724, 2, false},
                 {130, 131, 1, 2, 256, false}, {400, 7, 0, 0, 97, false},
                 {130, 131, 1, 2, 255, true},  {5, 3, 3780, 4724, 2, true}};
    for (const auto& c : cases) {
        const std::vector<std::uint32_t> px =
            c.colours == 0 ? Pattern(c.w, c.h) : FewColours(c.w, c.h, c.colours);
        {
            std::vector<std::uint32_t> palette;
            if (c.colours > 0)
                palette = PaletteOf(px.data(), px.size()).value();
            if (c.repeated)
                palette.insert(palette.begin() + 1, palette.front());
            PngStreamWriter file(Path("s.png"), c.w, c.h, c.dpmX, c.dpmY, palette);
            for (std::int32_t y = 0; y < c.h; ++y)
                file.WriteRow(px.data() + (std::size_t)y * c.w);
            file.Commit();
        }
        const PngImage png = ReadPng(FileBytes(Path("s.png")));
        ASSERT_EQ(png.info.problem, "") << c.w << "x" << c.h;
        EXPECT_EQ(png.info.width, (std::uint32_t)c.w);
        EXPECT_EQ(png.info.height, (std::uint32_t)c.h);
        EXPECT_EQ(png.info.bitDepth, 8);
        EXPECT_EQ(png.info.colorType, c.colours == 0 ? 2 : 3) << "RGB without alpha, or indexed";
        EXPECT_EQ(png.info.palette.size(),
                  std::min<std::size_t>(c.colours, px.size()) + (c.repeated ? 1 : 0));
        EXPECT_EQ(png.info.hasPhys, c.dpmX > 0);
        if (c.dpmX > 0) {
            EXPECT_EQ(png.info.physX, (std::uint32_t)c.dpmX);
            EXPECT_EQ(png.info.physY, (std::uint32_t)c.dpmY);
            EXPECT_EQ(png.info.physUnit, 1) << "dots per metre";
        }
        EXPECT_EQ(png.info.chunks.front(), "IHDR");
        EXPECT_EQ(png.info.chunks.back(), "IEND");
        EXPECT_EQ(FirstDifference(png, px, c.w), "") << c.w << "x" << c.h << " " << c.colours;
        EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"s.png"});
    }
}

TEST_F(PngFile, EveryThreadCountAndCallSizeGivesTheSameFile)
{
    // Pictures of several batches and many segments each, given a row at a
    // time or in calls that straddle the batches: the file is the same
    // bytes on any number of threads, and its pixels are the picture's.
    const struct {
        std::int32_t w, h;
        std::uint32_t colours;  // 0: RGB
    } cases[] = {{1000, 3000, 0}, {1000, 9000, 200}, {70001, 40, 0}, {3, 2000, 5}};
    for (const auto& c : cases) {
        const std::vector<std::uint32_t> px =
            c.colours == 0 ? Pattern(c.w, c.h) : FewColours(c.w, c.h, c.colours);
        std::vector<std::uint8_t> first;
        for (const std::int32_t threads : {1, 2, 15})
            for (const std::int32_t rowsPerCall : {0, 1, 700, c.h}) {
                WritePicture(Path("t.png"), px, c.w, c.h, c.colours > 0, threads, rowsPerCall);
                const std::vector<std::uint8_t> bytes = FileBytes(Path("t.png"));
                const auto where = std::to_string(c.w) + "x" + std::to_string(c.h) + " on " +
                                   std::to_string(threads) + " threads, " +
                                   std::to_string(rowsPerCall) + " rows a call";
                if (first.empty()) {
                    const PngImage png = ReadPng(bytes);
                    ASSERT_EQ(png.info.problem, "") << where;
                    EXPECT_EQ(png.info.colorType, c.colours == 0 ? 2 : 3) << where;
                    ASSERT_EQ(FirstDifference(png, px, c.w), "") << where;
                    first = bytes;
                } else if (bytes != first) {
                    const PngImage png = ReadPng(bytes);
                    FAIL() << where << ": not the bytes of 1 thread, a row at a time; "
                           << png.info.problem << " " << FirstDifference(png, px, c.w);
                }
            }
    }
}

TEST(PngPalette, TheTablesColoursOnceEachWhileThereAreFew)
{
    const auto distinct = [](std::uint32_t n) {
        std::vector<std::uint32_t> t;
        for (std::uint32_t i = 0; i < n; ++i)
            t.push_back(0xFF000000u | ColourNumber(i));
        return t;
    };
    std::vector<std::uint32_t> twice = distinct(256);
    const std::vector<std::uint32_t> again = distinct(256);
    twice.insert(twice.end(), again.rbegin(), again.rend());
    const std::vector<std::uint32_t> in256 = distinct(256);
    std::vector<std::uint32_t> bare256;
    for (const std::uint32_t c : in256)
        bare256.push_back(c & 0xFFFFFFu);
    const struct {
        const char* what;
        std::vector<std::uint32_t> table;
        std::optional<std::vector<std::uint32_t>> palette;
    } cases[] = {
        {"empty", {}, std::nullopt},
        {"one colour", {0xFF123456}, std::vector<std::uint32_t>{0x123456}},
        {"alpha ignored",
         {0xFF123456, 0x00123456, 0x7F123456},
         std::vector<std::uint32_t>{0x123456}},
        {"first met first",
         {0xFF000002, 0xFF000001, 0xFF000002, 0xFF000000},
         std::vector<std::uint32_t>{2, 1, 0}},
        {"black and white", {0xFFFFFFFF, 0xFF000000}, std::vector<std::uint32_t>{0xFFFFFF, 0}},
        {"256", in256, bare256},
        {"256 twice", twice, bare256},
        {"257", distinct(257), std::nullopt},
        {"257 after repeats",
         [&] {
             std::vector<std::uint32_t> t = twice;
             t.push_back(0xFF000000u | ColourNumber(256));
             return t;
         }(),
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaletteOf(c.table.data(), c.table.size()), c.palette) << c.what;
}

TEST_F(PngFile, SaveTakesTheRectangleWithBlackOutside)
{
    const std::int32_t w = 40, h = 30;
    const std::vector<std::uint32_t> px = Pattern(w, h);
    const PictureView view{w, h, px.data(), w};
    // 25 x 20 at (-5, 15): five columns left of the picture and five rows
    // below it are black.
    ASSERT_TRUE(SavePictureAsPng(view, {-5, 15, 25, 20}, Path("r.png"), 3781, 3781));
    const PngImage png = ReadPng(FileBytes(Path("r.png")));
    ASSERT_EQ(png.info.problem, "");
    ASSERT_EQ(png.info.width, 25u);
    ASSERT_EQ(png.info.height, 20u);
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 25; ++x) {
            const std::int32_t sx = x - 5, sy = y + 15;
            const COLORREF want = sx >= 0 && sy < h ? AsColorref(px[(std::size_t)sy * w + sx]) : 0u;
            ASSERT_EQ(png.pixels[(std::size_t)y * 25 + x], want) << x << "," << y;
        }
    EXPECT_FALSE(SavePictureAsPng(view, {0, 0, 0, 5}, Path("none.png"), 1, 1));
    EXPECT_FALSE(std::filesystem::exists(Path("none.png")));
}

TEST_F(PngFile, SaveIsIndexedWhileTheRectangleHasFewColours)
{
    // 255 colours inside; a rectangle reaching out of the picture adds
    // black, a 256th; a 257th makes it RGB.
    const std::int32_t w = 300, h = 200;
    std::vector<std::uint32_t> px = FewColours(w, h, 255);
    const struct {
        CropRect rect;
        bool extraColour;  // one pixel of a colour not yet there
        int colorType;
    } cases[] = {{{0, 0, w, h}, false, 3},
                 {{-1, 0, w, h}, false, 3},
                 {{0, 0, w, h}, true, 3},
                 {{0, 0, w, h + 1}, true, 2},
                 {{10, 20, 5, 5}, false, 3}};
    for (const auto& c : cases) {
        std::vector<std::uint32_t> picture = px;
        if (c.extraColour)
            picture[(std::size_t)(h - 1) * w + w - 1] = 0xFF000000u | ColourNumber(300);
        const PictureView view{w, h, picture.data(), w};
        ASSERT_TRUE(SavePictureAsPng(view, c.rect, Path("f.png"), 1, 1));
        const PngImage png = ReadPng(FileBytes(Path("f.png")));
        ASSERT_EQ(png.info.problem, "");
        EXPECT_EQ(png.info.colorType, c.colorType) << c.rect.x << "," << c.rect.cy;
        for (std::int32_t y = 0; y < c.rect.cy; ++y)
            for (std::int32_t x = 0; x < c.rect.cx; ++x) {
                const std::int32_t sx = x + c.rect.x, sy = y + c.rect.y;
                const bool inside = sx >= 0 && sx < w && sy >= 0 && sy < h;
                const COLORREF want = inside ? AsColorref(picture[(std::size_t)sy * w + sx]) : 0u;
                ASSERT_EQ(png.pixels[(std::size_t)y * c.rect.cx + x], want) << x << "," << y;
            }
    }
}

TEST_F(PngFile, FailuresKeepTheOldFileAndSayWhy)
{
    const std::vector<std::uint8_t> old{'o', 'l', 'd'};
    WriteBytes(Path("keep.png"), old);
    const std::vector<std::uint32_t> px = Pattern(300, 300);
    const PictureView view{300, 300, px.data(), 300};

    // A missing folder: the system's words, naming the file.
    try {
        SavePictureAsPng(view, {0, 0, 300, 300}, Path("none/x.png"), 1, 1);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.errorNumber(), ENOENT);
        EXPECT_EQ(std::string(e.what()),
                  Path("none/x.png").string() + ": No such file or directory");
    }

    // A write that fails part way (the file size limit stands in for a full
    // disk): the old file stays, no temporary file is left.
    {
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &small);
        int error = 0;
        try {
            SavePictureAsPng(view, {0, 0, 300, 300}, Path("keep.png"), 1, 1);
        } catch (const FileError& e) {
            error = e.errorNumber();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(error, EFBIG);
    }
    EXPECT_EQ(FileBytes(Path("keep.png")), old);

    // Rows missing at Commit: refused, nothing put in place.
    {
        PngStreamWriter file(Path("keep.png"), 4, 2, 1, 1);
        file.WriteRow(px.data());
        EXPECT_THROW(file.Commit(), std::logic_error);
        file.WriteRow(px.data());
        EXPECT_THROW(file.WriteRow(px.data()), std::logic_error);
    }
    EXPECT_EQ(FileBytes(Path("keep.png")), old);

    // A pixel whose colour the palette lacks, in the first row or in a
    // later band: refused, and the writer takes nothing more.
    for (const std::int32_t row : {0, 250}) {
        std::vector<std::uint32_t> few = FewColours(300, 300, 4);
        std::vector<std::uint32_t> palette = PaletteOf(few.data(), few.size()).value();
        few[(std::size_t)row * 300 + 17] = 0xFF000000u | ColourNumber(4);
        PngStreamWriter file(Path("keep.png"), 300, 300, 1, 1, palette);
        EXPECT_THROW(file.WriteRows(few.data(), 300, 300), std::invalid_argument) << row;
        EXPECT_THROW(file.WriteRow(few.data()), std::logic_error);
        EXPECT_THROW(file.Commit(), std::logic_error);
    }
    EXPECT_EQ(FileBytes(Path("keep.png")), old);
    EXPECT_THROW(PngStreamWriter(Path("z.png"), 0, 5, 1, 1), std::invalid_argument);
    EXPECT_THROW(PngStreamWriter(Path("z.png"), 5, 5, 1, 1, std::vector<std::uint32_t>(257)),
                 std::invalid_argument);
    EXPECT_THROW(PngStreamWriter(Path("z.png"), 1000001, 1, 1, 1), std::runtime_error);
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"keep.png"});
}

}  // namespace
