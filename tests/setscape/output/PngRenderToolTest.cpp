// SPDX-License-Identifier: GPL-3.0-or-later
// setscape-render writing PNG: OUT ending in .png in any case gives a PNG
// whose every pixel is the engine's, with the pHYs of a copy at 96 dpi,
// indexed when the view's colour table has at most 256 colours and RGB
// otherwise; --bits is refused with a PNG; a 16384-pixel PNG of either kind
// is measured with /usr/bin/time -v and its peak resident size printed.
#include "RenderToolFixture.h"
#include "TestFiles.h"
#include "engine/Grid.h"
#include "engine/SettingsStore.h"
#include "engine/SpotRecord.h"
#include "output/ClipboardSize.h"
#include "output/SpotFile.h"
#include "testsupport/PngReader.h"
#include "testsupport/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

class PngRenderTool : public RenderToolTest {
protected:
    ProgramResult Run(std::vector<std::string> args, std::vector<std::string> prefix = {}) const
    {
        std::vector<std::string> argv = std::move(prefix);
        argv.push_back(RenderToolPath());
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, StdinMode::Closed, 120, {"XDG_CONFIG_HOME=" + Config()});
    }
};

std::uint32_t DotsPerMeterAt96(std::int32_t n)
{
    return (std::uint32_t)DotsPerMeterFor(n, PhysicalSizeTenthsMm(n, 96));
}

// The colours of the shades of counts 0..limit of `spot`.
std::set<COLORREF> ShadesOf(const SpotRecord& spot)
{
    const ColorSteps steps = ComputeColorSteps(spot.inColor, spot.outColor, spot.maxIter);
    std::set<COLORREF> shades;
    for (std::int32_t k = 0; k <= std::max(spot.maxIter, 0); ++k)
        shades.insert(ShadeForCount(k, steps, spot.outColor));
    return shades;
}

// Views where only some counts occur. Many shades: they change at
// different counts in each channel, more than 256 of them over 0..limit,
// though the picture shows fewer. One shade: In and Out alike, at a limit
// far above any table of 256 counts.
const SpotRecord kManyShades{1.0, 0.6, 1.1, 0x00FF6410, 0x00000000, 1200};
const SpotRecord kOneShade{0.001, 5.0, 5.0, 0x00336699, 0x00336699, 100000};

TEST_F(PngRenderTool, PngSuffixGivesTheEnginesPicture)
{
    ASSERT_GT(ShadesOf(kManyShades).size(), 256u);
    ASSERT_LE(ShadesOf(m_spot).size(), 256u);
    // 2900 rows span three bands of the tool, which must come out top down.
    const struct {
        std::int32_t size;
        const char* name;
        SpotRecord spot;
    } cases[] = {{131, "out.png", m_spot},          {16, "UP.PNG", m_spot},
                 {2900, "big.Png", m_spot},         {131, "rgb.png", kManyShades},
                 {2900, "bigrgb.png", kManyShades}, {40, "one.png", kOneShade}};
    for (const auto& c : cases) {
        WriteSpotFile(Path("case.spt"), c.spot);
        const ProgramResult r = Run(
            {"--size", std::to_string(c.size), Path("case.spt").string(), Path(c.name).string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        const PngImage png = ReadPng(FileBytes(Path(c.name)));
        ASSERT_EQ(png.info.problem, "") << c.name;
        EXPECT_EQ(png.info.width, (std::uint32_t)c.size);
        EXPECT_EQ(png.info.height, (std::uint32_t)c.size);
        // Indexed exactly when the colour table has at most 256 shades, and
        // then the palette is those shades.
        const std::set<COLORREF> shades = ShadesOf(c.spot);
        EXPECT_EQ(png.info.colorType, shades.size() <= 256 ? 3 : 2) << c.name;
        EXPECT_EQ(std::set<COLORREF>(png.info.palette.begin(), png.info.palette.end()),
                  shades.size() <= 256 ? shades : std::set<COLORREF>{})
            << c.name;
        EXPECT_TRUE(png.info.hasPhys);
        EXPECT_EQ(png.info.physX, DotsPerMeterAt96(c.size));
        EXPECT_EQ(png.info.physY, DotsPerMeterAt96(c.size));
        EXPECT_EQ(png.info.physUnit, 1);
        RenderState st;
        ApplySpotRecord(st, c.spot);
        const std::vector<COLORREF> grid = LiteralGrid(st, c.size);
        ASSERT_EQ(png.pixels.size(), grid.size());
        for (std::size_t i = 0; i < grid.size(); ++i)
            ASSERT_EQ(png.pixels[i], grid[i])
                << c.name << " pixel " << i % c.size << "," << i / c.size;
        std::filesystem::remove(Path(c.name));
    }
    std::filesystem::remove(Path("case.spt"));
    // Any other suffix needs --format, and then it decides.
    ProgramResult r = Run({"--size", "16", Path("a.spt").string(), Path("x.pngs").string()});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("x.pngs")));
    r = Run({"--size", "16", "--format", "bmp", Path("a.spt").string(), Path("x.pngs").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FileBytes(Path("x.pngs")).at(0), 'B');
}

TEST_F(PngRenderTool, BitsIsAUsageErrorWithAPng)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bits", "24", Path("o.png").string()},
          {"--bits=32", Path("a.spt").string(), Path("O.PNG").string()},
          {Path("o.png").string(), "--bits", "24"}}) {
        const ProgramResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("--bits applies to a BMP file only"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Try 'setscape-render --help'"), std::string::npos) << r.err;
    }
    const ProgramResult missing = Run({"--size", "16", Path("none/x.png").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err,
              "setscape-render: " + Path("none/x.png").string() + ": No such file or directory\n");
    EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"a.spt", "config"}));
}

TEST_F(PngRenderTool, A16384PngStreamsInLittleMemory)
{
    // Flat views keep the render short; the writer's memory does not depend
    // on the picture's content. Limit 1 gives an indexed file; a view far
    // outside the set with a limit of many shades gives an RGB one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's shadow memory inflates the resident size";
#endif
    const std::int32_t n = 16384;
    const struct {
        SpotRecord spot;
        int colorType;
    } cases[] = {{{2.0, 0.0, 0.0, 0x00400040, 0x00C0C0C0, 1}, 3},
                 {{0.001, 5.0, 5.0, 0x00FF6410, 0x00000000, 1200}, 2}};
    for (const auto& c : cases) {
        WriteSpotFile(Path("flat.spt"), c.spot);
        const ProgramResult r =
            Run({"--size", std::to_string(n), Path("flat.spt").string(), Path("huge.png").string()},
                {"/usr/bin/time", "-v"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const long rssKiB = PeakResidentKiB(r.err);
        ASSERT_GE(rssKiB, 0) << r.err;
        std::printf("setscape-render --size 16384 to PNG (colour type %d): peak resident %ld KiB "
                    "(%.1f MiB), %.2f s\n",
                    c.colorType, rssKiB, rssKiB / 1024.0, r.seconds);
        EXPECT_LT(rssKiB, 64 * 1024) << "peak resident KiB";

        // Every row against the engine's grid, a band at a time.
        RenderState st;
        ApplySpotRecord(st, c.spot);
        st.m_size = n;
        st.m_halfSize = n / 2;
        const GridRequest request = GridRequestFrom(st);
        constexpr std::int32_t kBand = 512;
        std::vector<std::uint32_t> band((std::size_t)kBand * n);
        std::int32_t bandFirst = -kBand;
        std::uint32_t rows = 0;
        std::string mismatch;
        const PngInfo info = ReadPngRows(
            FileBytes(Path("huge.png")), [&](std::uint32_t y, const std::vector<COLORREF>& row) {
                if ((std::int32_t)y >= bandFirst + kBand) {
                    bandFirst = (std::int32_t)y;
                    RenderGrid(request, {band.data(), n, PixelLayout::Colorref, bandFirst,
                                         std::min(kBand, n - bandFirst)});
                }
                const std::uint32_t* want = band.data() + (std::size_t)(y - bandFirst) * n;
                if (mismatch.empty() && !std::equal(row.begin(), row.end(), want))
                    mismatch = "row " + std::to_string(y);
                ++rows;
            });
        ASSERT_EQ(info.problem, "");
        EXPECT_EQ(info.colorType, c.colorType);
        EXPECT_EQ(info.width, (std::uint32_t)n);
        EXPECT_EQ(rows, (std::uint32_t)n);
        EXPECT_EQ(mismatch, "");
    }
}

}  // namespace
