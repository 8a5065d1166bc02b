// SPDX-License-Identifier: GPL-3.0-or-later
// setscape-render --deep: the region from a text spot, a 40-byte spot, a
// deep position text or exact --center and --half-width, the limit beyond
// 32767, every picture against the deep picture of the spot it should
// read; the refusals with their messages and exit statuses, and text spots
// without --deep.
#include "RenderToolFixture.h"
#include "engine/DeepPicture.h"
#include "engine/DeepText.h"
#include "engine/PositionText.h"
#include "testsupport/BmpReader.h"
#include "testsupport/PngReader.h"
#include "testsupport/RunProgram.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

// Run passes this edge length to the tool and DeepPixels draws its expected picture with it, so
// both sides of a comparison have 32 x 32 pixels. SpotOf parses positions for half of it, 16.
constexpr std::int32_t kSize = 32;

// The half-width of 1e-60 is far below the gap between neighbouring doubles near -1.75, about
// 2e-16, so a centre rounded to double would lose the region. The tests use this text both as a
// file and as the value of --view.
const char* const kDeepText =
    "setscape-position=1\n"
    "center-re=-1.74995768370609350360221450607069970727110579726252077930242837820286003125\n"
    "center-im=0.0000000000000000000000000000000000000000000000000000000000009765625\n"
    "half-width=1e-60\niterations=40000\nin-color=#102030\nout-color=#7F563412\n";

// Adds two position files to the folder of each test and runs the tool with a small default size.
// The tests then compare what the tool wrote with pixels drawn in this process.
class DeepRenderTool : public RenderToolTest {
protected:
    void SetUp() override
    {
        RenderToolTest::SetUp();
        // The unnamed stream ends with the statement, which closes the file, so its text is
        // complete before the tool reads it.
        std::ofstream(Path("deep.spx")) << kDeepText;
        std::ofstream(Path("bad.spx")) << "setscape-position=1\ncenter-re=0\ncenter-im=0\n"
                                          "half-width=abc\niterations=1\nin-color=#000000\n"
                                          "out-color=#000000\n";
    }
    ProgramResult Run(std::vector<std::string> args) const
    {
        // The default size goes in front of the test's own arguments, so a test can pass another
        // --size after it. The band test depends on the later one taking effect.
        args.insert(args.begin(), {RenderToolPath(), "--size=" + std::to_string(kSize)});
        // The tool gets the fixture's Config() as XDG_CONFIG_HOME, which keeps the settings of the
        // user who runs the tests out of the results.
        return RunProgram(args, StdinMode::Closed, 120, {"XDG_CONFIG_HOME=" + Config()});
    }
    std::string P(const std::string& name) const { return Path(name).string(); }
};

DeepSpot SpotOf(const char* text)
{
    // The text has to be a valid position, as the result is dereferenced unchecked. The half size
    // must be that of the picture to be drawn: 16 here, while the band test parses for 750 itself.
    return *ParseDeepPositionText(text, kSize / 2).spot;
}

// The picture DrawDeepSpot gives `spot` in `mode` at `size`, drawn whole,
// top row first.
std::vector<COLORREF> DeepPixels(const DeepSpot& spot, std::int32_t size = kSize,
                                 ColoringMode mode = ColoringMode::Linear)
{
    std::vector<std::uint32_t> px((std::size_t)size * (std::size_t)size);
    std::string error;
    // Rows 0 to `size` are requested in one call, with a stride of `size` pixels and in COLORREF
    // order, the form in which the readers return pixels. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value; after a failure the caller still gets a buffer of
    // the right size.
    EXPECT_TRUE(
        DrawDeepSpot(spot, mode, size, {px.data(), size, PixelLayout::Colorref, 0, size}, &error))
        << error;
    return px;
}

TEST_F(DeepRenderTool, EveryRegionReadsItsDigits)
{
    DeepSpot fromArgs = SpotOf(kDeepText);
    // The stored colours and limit stand for what the arguments leave out.
    fromArgs.inColor = 0x00400040;
    fromArgs.outColor = 0x00C0C0C0;
    // Matches the --iterations argument of the case below and lies above 32767, the limit without
    // --deep.
    fromArgs.maxIter = 123456;
    DeepSpot fromSpt;
    // These doubles and the limit of 40 have to agree with the spot in a.spt, whose colours are
    // taken from m_spot. The deep picture is then expected at exactly the values the doubles hold.
    fromSpt.view = *DeepPositionFromDoubles(0.75, -0.6, 0.3, kSize / 2);
    fromSpt.maxIter = 40;
    fromSpt.inColor = m_spot.inColor;
    fromSpt.outColor = m_spot.outColor;
    // The digits of kDeepText in the form --center takes, real part, comma, imaginary part.
    // fromArgs gets its view from that text, so the two have to change together.
    const std::string centre = "-1.7499576837060935036022145060706997072711057972625207793024"
                               "2837820286003125,0.000000000000000000000000000000000000000000"
                               "0000000000000000009765625";
    const struct {
        const char* what;
        std::vector<std::string> args;
        DeepSpot expected;
    } cases[] = {
        {"a text spot", {"--deep", P("deep.spx"), P("a.bmp")}, SpotOf(kDeepText)},
        {"a deep --view", {"--deep", "--view", kDeepText, P("a.bmp")}, SpotOf(kDeepText)},
        {"--view @FILE", {"--deep", "--view=@" + P("deep.spx"), P("a.bmp")}, SpotOf(kDeepText)},
        {"exact --center and --half-width",
         {"--deep", "--center", centre, "--half-width", "1e-60", "--iterations", "123456",
          P("a.bmp")},
         fromArgs},
        {"a 40-byte spot's doubles", {"--deep", P("a.spt"), P("a.bmp")}, fromSpt},
    };
    for (const auto& c : cases) {
        const ProgramResult r = Run(c.args);
        // Stops at the first failed run: the cases share a.bmp, and going on would compare the
        // picture of the case before.
        ASSERT_EQ(r.exitCode, 0) << c.what << ": " << r.err;
        const BmpImage bmp = ParseBmp(FileBytes(Path("a.bmp")));
        ASSERT_TRUE(bmp.problem.empty()) << c.what << ": " << bmp.problem;
        EXPECT_EQ(bmp.pixels, DeepPixels(c.expected)) << c.what;
    }
}

// A picture of more than one band (about 1 Mi pixels each) is the whole
// picture's pixels, in BMP (bands from the bottom) and PNG (from the top).
TEST_F(DeepRenderTool, BandsAreTheWholePicture)
{
    // 1500 x 1500 is 2,250,000 pixels, and at 1,048,576 pixels a band that takes two full bands
    // and a part of a third.
    constexpr std::int32_t kBig = 1500;  // three bands
    // A boundary view whose rows differ, so a band drawn from the wrong
    // rows shows.
    const char* const text = "setscape-position=1\n"
                             "center-re=-0.743643887037158704752191506114774\n"
                             "center-im=0.131825904205311970493132056385139\n"
                             "half-width=1e-12\niterations=3000\n"
                             "in-color=#000000\nout-color=#FFFFFF\n";
    std::ofstream(Path("band.spx")) << text;
    // Parsed for half of 1500, not through SpotOf, which would use the half size of the small
    // pictures.
    const DeepSpot spot = *ParseDeepPositionText(text, kBig / 2).spot;
    const std::vector<COLORREF> whole = DeepPixels(spot, kBig, ColoringMode::Fire);
    // A nearly flat picture would look the same with its bands exchanged, so more than 50 colours
    // are required before the comparison counts.
    ASSERT_GT(std::set<COLORREF>(whole.begin(), whole.end()).size(), 50u);
    for (const char* name : {"big.bmp", "big.png"}) {
        // This --size follows the 32 that Run puts first and replaces it.
        const ProgramResult r = Run({"--deep", "--size", std::to_string(kBig), "--coloring", "fire",
                                     P("band.spx"), P(name)});
        ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
        std::vector<COLORREF> got;
        if (std::string(name).ends_with(".bmp")) {
            const BmpImage bmp = ParseBmp(FileBytes(Path(name)));
            ASSERT_TRUE(bmp.problem.empty()) << bmp.problem;
            got = bmp.pixels;
        } else {
            got = ReadPng(FileBytes(Path(name))).pixels;
        }
        // The loop below indexes both pictures with one counter, so unequal sizes have to end the
        // test here.
        ASSERT_EQ(got.size(), whole.size()) << name;
        // Counting gives one number for a failure among 2,250,000 pixels instead of a dump of two
        // vectors.
        std::size_t differ = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            differ += got[i] != whole[i];
        EXPECT_EQ(differ, 0u) << name << ": pixels differing from the whole picture";
    }
}

TEST_F(DeepRenderTool, RefusalsSayWhy)
{
    // Status 2 goes with a bad argument, including position text given directly to --view, and
    // status 1 with a position file that cannot be parsed. `says` is a part of the message, not
    // the whole. Some cases show both sides of --deep: 1e-400 is below the smallest positive
    // double, about 4.9e-324, so without --deep it is not above 0, while with --deep only 1e-9001
    // is called too small.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"--deep", "--iterations", "10000001", "x.bmp"},
         2,
         "--iterations must be a whole number from 1 to 10000000 with --deep, not '10000001'"},
        {{"--iterations", "40000", "x.bmp"}, 2, "from 1 to 32767, not '40000'"},
        {{"--deep", "--size", "16385", "x.bmp"},
         2,
         "--size must be a whole number from 16 to 16384, not '16385'"},
        {{"--deep", "--half-width", "0", "x.bmp"}, 2, "--half-width must be above 0, not '0'"},
        {{"--deep", "--half-width", "1e-9001", "x.bmp"}, 2, "is too small for Deep Zoom"},
        {{"--half-width", "1e-400", "x.bmp"}, 2, "--half-width must be a finite number above 0"},
        {{"--deep", "--center", "nan,0", "x.bmp"}, 2, "--center must be two decimal numbers"},
        {{"--deep", "--view", "setscape-position=1\nhalf-width=-1\n", "x.bmp"},
         2,
         "--view: line 2: half-width must be above 0, not '-1'"},
        {{"--deep", "--view", kDeepText, "--half-width", "1", "x.bmp"},
         2,
         "the region is given twice, by --view and by --half-width"},
        {{"--deep", "BAD", "x.bmp"}, 1, "line 4: half-width must be a decimal number, not 'abc'"},
        {{"BAD", "x.bmp"}, 1, "line 4: half-width must be a decimal number, inf or nan, not 'abc'"},
    };
    // Each case is copied because its arguments are edited: BAD and x.bmp stand for paths in the
    // test's folder. An x.bmp left relative would be written to the working directory, where the
    // check for a missing file does not look.
    for (auto c : cases) {
        for (std::string& a : c.args)
            a = a == "BAD" ? P("bad.spx") : a == "x.bmp" ? P("x.bmp") : a;
        const ProgramResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // A refused command must not leave even an empty picture behind. The name is shared, so a
        // file left by one case would also fail the cases after it.
        EXPECT_FALSE(std::filesystem::exists(Path("x.bmp"))) << c.says;
    }
}

TEST_F(DeepRenderTool, TextSpotsWithoutDeepAreDoubles)
{
    // The region of a text spot, rounded to doubles, drawn by the exact
    // renderer: the literal grid of its record.
    const SpotRecord record{0.25, -0.75, 0.125, 0x7F123456, 0x00ABCDEF, 64};
    // The capital extension shows that the file type is recognised in either case. The coordinates
    // are exact binary fractions, so writing them as text and reading them back loses nothing.
    std::ofstream(Path("exact.SPX")) << FormatPositionText(record);
    const ProgramResult r = Run({P("exact.SPX"), P("a.bmp")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    RenderState st;
    // The expected state comes from the record, not from the text, so a colour, limit or
    // coordinate changed on the way through the file shows as a different picture.
    ApplySpotRecord(st, record);
    EXPECT_EQ(ParseBmp(FileBytes(Path("a.bmp"))).pixels, LiteralGrid(st, kSize));
}

}  // namespace
