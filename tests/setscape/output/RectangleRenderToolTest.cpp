// SPDX-License-Identifier: GPL-3.0-or-later
// setscape-render --width W --height H: BMP (24 and 32 bits, odd widths
// padded) and PNG files whose every pixel is worked out here from the
// rectangle's documented frame, read back by the tests' own decoders; equal
// edges give the bytes of --size; bad edges are usage errors; a wide
// picture streams in little memory.
#include "../engine/LiteralReference.h"
#include "RenderToolFixture.h"
#include "TestFiles.h"
#include "engine/SpotRecord.h"
#include "output/ClipboardSize.h"
#include "output/SpotFile.h"
#include "testsupport/BmpReader.h"
#include "testsupport/PngReader.h"
#include "testsupport/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>

namespace {

// Runs setscape-render on rectangles and checks what it writes. Each test writes its spot file
// where it needs one, starts the tool through Run, and then reads back the picture, the messages
// or the memory report. Expected pixels come from DocumentedPicture, which takes counts and
// colours from the reference functions, so the tool is never compared with itself there. Equal
// edges are instead compared byte for byte with a --size run, and the widest picture is checked
// for peak memory, file size and row content.
class RectangleRenderTool : public RenderToolTest {
protected:
    ProgramResult Run(std::vector<std::string> args, std::vector<std::string> prefix = {}) const
    {
        // The prefix goes in front of the tool's path, so a program such as /usr/bin/time takes
        // the tool and its arguments as the command to run. With no prefix the tool is started
        // directly.
        std::vector<std::string> argv = std::move(prefix);
        argv.push_back(RenderToolPath());
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, StdinMode::Closed, 120, {"XDG_CONFIG_HOME=" + Config()});
    }
};

// The picture of `spot` at w x h, top row first, from the documented
// arithmetic: h' = min(w, h) / 2 truncated, P = h' / s,
// L = cx - (s * ((w / 2) / h')), T = (s * ((h / 2) / h')) + cy; column x at
// (x / P) + L, row y at T - (y / P).
std::vector<COLORREF> DocumentedPicture(const SpotRecord& spot, std::int32_t w, std::int32_t h)
{
    // The halving is done on integers before the cast: 17 x 31 gives 8, not 8.5. For kAxis at 1920
    // x 1080, half is 540, P is 540 / 1.25 = 432, L is -0.6 - 1.25 * (960 / 540), about -2.822,
    // and T is 1.25. Column 960 then falls on -0.6 and row 540 on 0, the spot's centre.
    const double s = spot.scale, half = (double)(std::min(w, h) / 2);
    const double P = half / s;
    // The grouping of these operations is part of the expected result. Another order can round the
    // last bit differently, and near the edge of the set that may change a count and so a pixel.
    const double L = spot.centerX - (s * ((double)(w / 2) / half));
    const double T = (s * ((double)(h / 2) / half)) + spot.centerY;
    const ColorSteps steps = ComputeColorSteps(spot.inColor, spot.outColor, spot.maxIter);
    std::vector<COLORREF> px;
    px.reserve((std::size_t)w * (std::size_t)h);
    for (std::int32_t y = 0; y < h; ++y) {
        // The imaginary part depends on the row alone and falls as y grows when the scale is
        // positive, so the first row pushed is the top of the picture.
        const double ci = T - ((double)y / P);
        for (std::int32_t x = 0; x < w; ++x) {
            const std::int32_t k = reference::Count(((double)x / P) + L, ci, spot.maxIter);
            px.push_back(reference::Shade(k, steps, spot.outColor));
        }
    }
    return px;
}

std::uint32_t DotsPerMeterAt96(std::int32_t n)
{
    // Each edge is converted on its own by way of its physical size at 96 dots per inch, so the
    // two densities of a rectangle are worked out separately.
    return (std::uint32_t)DotsPerMeterFor(n, PhysicalSizeTenthsMm(n, 96));
}

std::string FirstDifference(const std::vector<COLORREF>& want, const std::vector<COLORREF>& got,
                            std::int32_t width)
{
    // This must come before std::mismatch, which is given no end for `got` and would read past it
    // if it were shorter than `want`.
    if (want.size() != got.size())
        return "sizes differ: " + std::to_string(got.size()) + " pixels, not " +
               std::to_string(want.size());
    const auto at = std::mismatch(want.begin(), want.end(), got.begin());
    if (at.first == want.end())
        return "no difference";
    // The index counts pixels row by row from the top, so at width 1920 index 1930 is reported as
    // 10,1: column 10 of the second row.
    const auto i = (std::size_t)(at.first - want.begin());
    return "first difference at " + std::to_string(i % (std::size_t)width) + "," +
           std::to_string(i / (std::size_t)width);
}

// The full view about the real axis, where the fast path copies rows.
const SpotRecord kAxis{1.25, -0.6, 0.0, 0x7F123456, 0x00ABCDEF, 60};

TEST_F(RectangleRenderTool, RectanglesHaveThePixelsOfTheDocumentedFrame)
{
    WriteSpotFile(Path("axis.spt"), kAxis);
    // 4099 x 1031 spans two bands of the tool (1023 and 8 rows), 31 and 17
    // pixels need row padding at 24 bits.
    const struct {
        std::int32_t width, height;
        const char* name;
        const char* bits;  // for BMP: 24 or 32
        bool axis;         // kAxis, else the fixture's spot
    } cases[] = {
        {1920, 1080, "wide.bmp", "24", false}, {1920, 1080, "wide.png", "", false},
        {1920, 1080, "axis.png", "", true},    {1080, 1920, "tall.bmp", "32", false},
        {1080, 1920, "tall.png", "", true},    {17, 31, "narrow.bmp", "24", false},
        {17, 31, "narrow.png", "", false},     {31, 17, "flat.bmp", "24", true},
        {31, 17, "flat32.bmp", "32", false},   {16, 16, "least.bmp", "24", false},
        {4099, 1031, "bands.bmp", "24", true}, {4099, 1031, "bands.png", "", false},
    };
    // Expected pictures are kept by width, height and spot, because some cases differ only in file
    // format. wide.bmp and wide.png share one entry, while flat.bmp and flat32.bmp need two since
    // their spots differ.
    std::map<std::tuple<std::int32_t, std::int32_t, bool>, std::vector<COLORREF>> pictures;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"--width", std::to_string(c.width), "--height",
                                      std::to_string(c.height)};
        // Empty bits mark a PNG case: no --bits is passed, and the same test further down picks
        // the decoder.
        if (*c.bits)
            args.insert(args.end(), {"--bits", c.bits});
        args.insert(args.end(),
                    {Path(c.axis ? "axis.spt" : "a.spt").string(), Path(c.name).string()});
        const ProgramResult r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // A successful run says nothing on either stream, so no progress line may appear when the
        // output is captured.
        EXPECT_EQ(r.out + r.err, "");
        // The lookup adds an empty vector for a new key. Empty can stand for "not yet drawn"
        // because the smallest case already has 16 x 16 pixels.
        auto& want = pictures[{c.width, c.height, c.axis}];
        if (want.empty())
            want = DocumentedPicture(c.axis ? kAxis : m_spot, c.width, c.height);
        std::vector<COLORREF> got;
        if (*c.bits) {
            const BmpImage f = ParseBmp(FileBytes(Path(c.name)));
            ASSERT_EQ(f.problem, "");
            EXPECT_EQ(f.biWidth, c.width);
            EXPECT_EQ(f.biHeight, c.height);
            EXPECT_EQ(f.biBitCount, std::stoi(c.bits));
            // The two BMP headers take 14 + 40 = 54 bytes, and the rest is the rows with their
            // padding. At 31 x 17 and 24 bits a row is 93 bytes padded to 96, so the image size is
            // 1632.
            EXPECT_EQ(f.biSizeImage, f.bfSize - 54);
            got = f.pixels;
        } else {
            const PngImage png = ReadPng(FileBytes(Path(c.name)));
            ASSERT_EQ(png.info.problem, "");
            EXPECT_EQ(png.info.width, (std::uint32_t)c.width);
            EXPECT_EQ(png.info.height, (std::uint32_t)c.height);
            EXPECT_EQ(png.info.physX, DotsPerMeterAt96(c.width));
            EXPECT_EQ(png.info.physY, DotsPerMeterAt96(c.height));
            got = png.pixels;
        }
        // The vectors are compared as a whole and the message names only the first wrong pixel. An
        // assertion is used, so the remaining cases are not drawn after a mismatch.
        ASSERT_TRUE(got == want) << FirstDifference(want, got, c.width);
        std::filesystem::remove(Path(c.name));
    }
}

TEST_F(RectangleRenderTool, EqualEdgesGiveTheBytesOfSize)
{
    // Scales whose frame no shortcut may assume away: NaN, an infinity, a
    // negative scale (the picture turned by a half turn) and a tiny one.
    const SpotRecord spots[] = {
        m_spot,
        {std::numeric_limits<double>::quiet_NaN(), 0.1, 0.2, 0x7F123456, 0x00ABCDEF, 30},
        {std::numeric_limits<double>::infinity(), 0.1, 0.2, 0x7F123456, 0x00ABCDEF, 30},
        {-0.5, -0.75, 0.1, 0x7F123456, 0x00ABCDEF, 80},
        {1e-300, -0.75, 0.1, 0x7F123456, 0x00ABCDEF, 80}};
    // The last string of each entry is the output's name and those before it are options.
    const std::vector<std::string> formats[] = {
        {"out.bmp"}, {"--bits", "32", "out.bmp"}, {"out.png"}};
    for (std::size_t i = 0; i < std::size(spots); ++i) {
        WriteSpotFile(Path("case.spt"), spots[i]);
        // 16 is the smallest edge the tool accepts. 131 is odd, so its 24-bit rows of 393 bytes
        // need padding to 396.
        for (const std::int32_t n : {16, 131, 600}) {
            for (const auto& format : formats) {
                SCOPED_TRACE(testing::Message()
                             << "spot " << i << ", " << n << " pixels, " << format.front());
                const std::string file = Path(format.back()).string();
                // Both runs share these arguments: the options without the name, then the spot,
                // then the output. Only the way the size is given differs between them.
                std::vector<std::string> common(format.begin(), format.end() - 1);
                common.push_back(Path("case.spt").string());
                common.push_back(file);
                std::vector<std::string> square{"--size", std::to_string(n)};
                square.insert(square.end(), common.begin(), common.end());
                ASSERT_EQ(Run(square).exitCode, 0);
                // The square's bytes must be read now, because the second run writes to the same
                // path.
                const std::vector<std::uint8_t> want = FileBytes(file);
                std::vector<std::string> rect{"--width", std::to_string(n), "--height",
                                              std::to_string(n)};
                rect.insert(rect.end(), common.begin(), common.end());
                ASSERT_EQ(Run(rect).exitCode, 0);
                // Two empty files, or two holding no more than headers, would also compare equal,
                // so the length is checked first.
                ASSERT_GT(want.size(), 54u);
                EXPECT_TRUE(FileBytes(file) == want) << "the files differ";
            }
        }
    }
}

TEST_F(RectangleRenderTool, BadEdgesAreUsageErrors)
{
    const std::string out = Path("x.bmp").string();
    const std::string png = Path("x.png").string();
    const char* const kRange = " must be a whole number from 16 to 16384, not ";
    // The order of the checks shows in the messages. --size with --height alone is told that
    // --width is missing, while --size with both edges is told that the size is given twice.
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--width", "0", "--height", "100", out}, std::string("--width") + kRange + "'0'"},
        {{"--width", "100", "--height", "15", out}, std::string("--height") + kRange + "'15'"},
        {{"--width", "16385", "--height", "100", png}, std::string("--width") + kRange + "'16385'"},
        {{"--width", "100", "--height=16385", out}, std::string("--height") + kRange + "'16385'"},
        {{"--width", "-20", "--height", "100", out}, "not '-20'"},
        {{"--width", "wide", "--height", "100", out}, "not 'wide'"},
        {{"--width", "100", "--height", "12x", out}, "not '12x'"},
        {{"--width", "1e3", "--height", "100", out}, "not '1e3'"},
        {{"--width=", "--height", "100", out}, "not ''"},
        {{"--width", "100", out}, "--width needs --height; give both for a rectangle"},
        {{"--height", "100", png}, "--height needs --width; give both for a rectangle"},
        {{"--size", "100", "--height", "100", out}, "--height needs --width"},
        {{"--size", "100", "--width", "100", "--height", "100", out},
         "--size and --width/--height both give the picture's size"},
        {{"--width", "64", "--height", "32", "--size=64", png},
         "--size and --width/--height both give the picture's size"},
        {{out, "--height"}, "option '--height' needs a value"},
        {{"--deep", "--width", "64", "--height", "32", png}, "--deep draws square pictures only"},
    };
    for (const auto& c : cases) {
        const ProgramResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        // rfind with position 0 can match only at the start, so this asks that the message begins
        // with the tool's name.
        EXPECT_EQ(r.err.rfind("setscape-render: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Try 'setscape-render --help'"), std::string::npos) << r.err;
    }
    // Checked once after all the refused runs: the folder holds just what it held before them, so
    // neither an output nor a temporary file was left.
    EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"a.spt", "config"}));
    const ProgramResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("  --width W "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("  --height H "), std::string::npos) << help.out;
}

TEST_F(RectangleRenderTool, AWidePictureStreamsInLittleMemory)
{
    // 16384 x 4096 pixels are 192 MiB at 24 bits; the tool draws and writes
    // them a band at a time. A limit of 1 keeps the render short; the
    // memory does not depend on the picture's content.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's shadow memory inflates the resident size";
#endif
    WriteSpotFile(Path("flat.spt"), {2.0, 0.0, 0.0, 0x00400040, 0x00C0C0C0, 1});
    for (const char* name : {"wide.bmp", "wide.png"}) {
        // time -v writes its report to standard error after the tool ends. That is why the peak is
        // taken from r.err, and why r.err is not expected to be empty here.
        const ProgramResult r = Run({"--width", "16384", "--height", "4096",
                                     Path("flat.spt").string(), Path(name).string()},
                                    {"/usr/bin/time", "-v"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const long rssKiB = PeakResidentKiB(r.err);
        ASSERT_GE(rssKiB, 0) << r.err;
        std::printf("setscape-render --width 16384 --height 4096 to %s: peak resident %ld KiB "
                    "(%.1f MiB), %.2f s\n",
                    name, rssKiB, rssKiB / 1024.0, r.seconds);
        // The limit of 64 MiB is a third of the 192 MiB of pixels, so a tool that held the whole
        // picture would fail.
        EXPECT_LT(rssKiB, 64 * 1024) << "peak resident KiB";
        if (std::string(name) == "wide.bmp") {
            // A row is 16384 * 3 = 49152 bytes, already a multiple of 4, so no padding enters the
            // sum.
            EXPECT_EQ(std::filesystem::file_size(Path(name)), 54u + 16384ull * 4096 * 3);
        } else {
            // At limit 1 every count is 1: every pixel takes the In Color.
            std::uint32_t rows = 0, wrongRows = 0;
            // The rows are checked as they are decoded and only two counters are kept. Counting
            // them also shows that the callback was reached for the full height, since no wrong
            // rows would mean nothing if no row had come.
            const PngInfo info = ReadPngRows(
                FileBytes(Path(name)), [&](std::uint32_t, const std::vector<COLORREF>& row) {
                    ++rows;
                    if (std::any_of(row.begin(), row.end(),
                                    [](COLORREF c) { return c != 0x00400040; }))
                        ++wrongRows;
                });
            ASSERT_EQ(info.problem, "");
            EXPECT_EQ(info.width, 16384u);
            EXPECT_EQ(info.height, 4096u);
            EXPECT_EQ(rows, 4096u);
            EXPECT_EQ(wrongRows, 0u);
        }
        std::filesystem::remove(Path(name));
    }
}

}  // namespace
