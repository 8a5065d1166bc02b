// SPDX-License-Identifier: GPL-3.0-or-later
// PNG output: the streamed writer and the picture save, each file read back
// by the tests' own decoder (zlib only) and compared pixel by pixel; the
// choice of format by suffix; failures that keep the old file.
#include "output/PngFile.h"
#include "TestFiles.h"
#include "output/ClipboardSize.h"
#include "output/FileError.h"
#include "output/SavePicture.h"
#include "testsupport/PngReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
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

COLORREF AsColorref(std::uint32_t argb)
{
    return (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16;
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
    const struct {
        std::int32_t w, h, dpmX, dpmY;
    } cases[] = {{1, 1, 3781, 3781}, {5, 3, 3780, 4724}, {130, 131, 1, 2}, {400, 7, 0, 0}};
    for (const auto& c : cases) {
        const std::vector<std::uint32_t> px = Pattern(c.w, c.h);
        {
            PngStreamWriter file(Path("s.png"), c.w, c.h, c.dpmX, c.dpmY);
            for (std::int32_t y = 0; y < c.h; ++y)
                file.WriteRow(px.data() + (std::size_t)y * c.w);
            file.Commit();
        }
        const PngImage png = ReadPng(FileBytes(Path("s.png")));
        ASSERT_EQ(png.info.problem, "") << c.w << "x" << c.h;
        EXPECT_EQ(png.info.width, (std::uint32_t)c.w);
        EXPECT_EQ(png.info.height, (std::uint32_t)c.h);
        EXPECT_EQ(png.info.bitDepth, 8);
        EXPECT_EQ(png.info.colorType, 2) << "RGB without alpha";
        EXPECT_EQ(png.info.hasPhys, c.dpmX > 0);
        if (c.dpmX > 0) {
            EXPECT_EQ(png.info.physX, (std::uint32_t)c.dpmX);
            EXPECT_EQ(png.info.physY, (std::uint32_t)c.dpmY);
            EXPECT_EQ(png.info.physUnit, 1) << "dots per metre";
        }
        EXPECT_EQ(png.info.chunks.front(), "IHDR");
        EXPECT_EQ(png.info.chunks.back(), "IEND");
        ASSERT_EQ(png.pixels.size(), px.size());
        for (std::size_t i = 0; i < px.size(); ++i)
            ASSERT_EQ(png.pixels[i], AsColorref(px[i])) << "pixel " << i % c.w << "," << i / c.w;
        EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"s.png"});
    }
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
    EXPECT_THROW(PngStreamWriter(Path("z.png"), 0, 5, 1, 1), std::invalid_argument);
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"keep.png"});
}

}  // namespace
