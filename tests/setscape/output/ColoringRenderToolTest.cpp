// SPDX-License-Identifier: GPL-3.0-or-later
// setscape-render --coloring: every mode's BMP and PNG against the tests' own
// implementation of docs/renderer.md, the PNG indexed exactly when the mode's
// colour table has at most 256 colours (never for Smooth), the stored
// Coloring as the default, and bad names refused.
#include "ColoringReference.h"
#include "RenderToolFixture.h"
#include "TestFiles.h"
#include "engine/SpotRecord.h"
#include "output/SpotFile.h"
#include "testsupport/BmpReader.h"
#include "testsupport/PngReader.h"
#include "testsupport/RunProgram.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

using reference::Mode;

// Runs the render tool as its own process with the settings folder pointed into the fixture's
// directory, so the Coloring stored by whoever runs the tests cannot change a result.
// StoreColoring writes the settings file that a later Run picks up; without it the tool finds none
// there.
class ColoringRenderTool : public RenderToolTest {
protected:
    ProgramResult Run(std::vector<std::string> args) const
    {
        // The arguments are taken by value so that the program's path can be put in front without
        // touching the caller's list.
        args.insert(args.begin(), RenderToolPath());
        return RunProgram(args, StdinMode::Closed, 120, {"XDG_CONFIG_HOME=" + Config()});
    }
    void StoreColoring(const std::string& text) const
    {
        std::filesystem::create_directories(Path("config/Quillmoor"));
        std::ofstream(Path("config/Quillmoor/Setscape.conf"))
            << "[General]\nColoring=" << text << "\n";
    }
};

// The documented picture of `spot` at `size` pixels in `mode`.
std::vector<COLORREF> Expected(const SpotRecord& spot, std::int32_t size, Mode mode)
{
    // The spot gives position, colours and limit; size and half size are set by hand, 97 giving
    // 48. All of it, with the colour steps, is in place before GridRequestFrom takes the request
    // from the state.
    RenderState st;
    ApplySpotRecord(st, spot);
    st.m_size = size;
    st.m_halfSize = size / 2;
    UpdateColorSteps(st);
    const GridRequest r = GridRequestFrom(st);
    return reference::Colored(r, reference::Orbits(r), mode);
}

// Every colour a count mode gives over the counts 0..limit of `spot`.
std::set<COLORREF> CountColors(const SpotRecord& spot, Mode mode)
{
    // A set, so counts that share a colour are held once and its size is the number of different
    // colours. Limit 40 means 41 counts, as both ends are included.
    std::set<COLORREF> colors;
    for (std::int64_t k = 0; k <= spot.maxIter; ++k)
        colors.insert(reference::CountColor(mode, k, spot.maxIter, spot.inColor, spot.outColor));
    return colors;
}

struct ModeCase {
    const char* name;
    Mode mode;
};
// The names are the ones --coloring accepts, each beside the reference mode that computes its
// picture. The help test walks this list too, so a mode added here must also appear in the help
// text.
const ModeCase kModes[] = {{"linear", Mode::Linear},   {"smooth", Mode::Smooth},
                           {"fire", Mode::Fire},       {"ocean", Mode::Ocean},
                           {"rainbow", Mode::Rainbow}, {"inout", Mode::InOut}};

TEST_F(ColoringRenderTool, EveryModeGivesItsDefinedPictureInBmpAndPng)
{
    // The fixture's spot has limit 40: a count mode's table has at most 41
    // colours. At 1200 the palettes run past 256 colours.
    const SpotRecord deep{-0.745, 0.11, 0.01, 0x7F123456, 0x00ABCDEF, 1200};
    int indexedCount = 0, rgbCount = 0;  // count modes' PNGs of either kind
    for (const ModeCase& m : kModes) {
        for (const SpotRecord& spot : {m_spot, deep}) {
            SCOPED_TRACE(std::string(m.name) + " limit " + std::to_string(spot.maxIter));
            WriteSpotFile(Path("case.spt"), spot);
            const std::vector<COLORREF> want = Expected(spot, 97, m.mode);
            ProgramResult r = Run({"--size", "97", "--coloring", m.name, Path("case.spt").string(),
                                   Path("out.bmp").string()});
            // Fatal on purpose: out.bmp keeps its name through all rounds, so after a failed run
            // the picture of the round before could be read instead.
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const BmpImage bmp = ParseBmp(FileBytes(Path("out.bmp")));
            ASSERT_EQ(bmp.problem, "");
            EXPECT_EQ(bmp.pixels, want);

            // The BMP run passes the mode as a separate argument and this one joins it with an
            // equals sign, so both spellings are covered for every mode.
            r = Run({"--size", "97", "--coloring=" + std::string(m.name), Path("case.spt").string(),
                     Path("out.png").string()});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const PngImage png = ReadPng(FileBytes(Path("out.png")));
            ASSERT_EQ(png.info.problem, "");
            EXPECT_EQ(png.pixels, want);
            const std::set<COLORREF> table =
                m.mode == Mode::Smooth ? std::set<COLORREF>{} : CountColors(spot, m.mode);
            // Smooth needs its own test, because its table is left empty above and a size of 0
            // would otherwise pass as at most 256.
            const bool indexed = m.mode != Mode::Smooth && table.size() <= 256;
            if (m.mode != Mode::Smooth)
                ++(indexed ? indexedCount : rgbCount);
            // In PNG, colour type 3 is indexed and 2 is plain RGB.
            EXPECT_EQ(png.info.colorType, indexed ? 3 : 2);
            // Compared as sets, so the order of the palette is free, but it must hold the colour
            // of every count up to the limit, even one that no pixel shows. An RGB file must have
            // no palette.
            EXPECT_EQ(std::set<COLORREF>(png.info.palette.begin(), png.info.palette.end()),
                      indexed ? table : std::set<COLORREF>{});
        }
    }
    // Rainbow repeats every 256 counts, so its table never exceeds 256.
    EXPECT_EQ(indexedCount, 6);
    // Five count modes with two spots make ten files. All five are indexed at limit 40 and Rainbow
    // is at 1200 too, which gives 6; Linear, Fire, Ocean and InOut at 1200 are the other 4.
    EXPECT_EQ(rgbCount, 4);
}

TEST_F(ColoringRenderTool, TheStoredColoringIsTheDefaultAndTheOptionOverridesIt)
{
    const struct {
        const char* stored;  // null: no settings file
        const char* option;  // null: no --coloring
        Mode want;
    } cases[] = {{nullptr, nullptr, Mode::Linear},        {"ocean", nullptr, Mode::Ocean},
                 {"ocean", "linear", Mode::Linear},       {"linear", "inout", Mode::InOut},
                 {"no-such-mode", nullptr, Mode::Linear}, {"smooth", nullptr, Mode::Smooth}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "(none)") + " / " +
                     (c.option ? c.option : "(none)"));
        // Removes the file stored by the round before, so a case with no stored text really runs
        // without settings.
        std::filesystem::remove_all(Path("config"));
        std::filesystem::create_directories(Path("config"));
        if (c.stored)
            StoreColoring(c.stored);
        std::vector<std::string> args{"--size", "64"};
        if (c.option)
            args.insert(args.end(), {"--coloring", c.option});
        args.insert(args.end(), {Path("a.spt").string(), Path("out.bmp").string()});
        const ProgramResult r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ParseBmp(FileBytes(Path("out.bmp"))).pixels, Expected(m_spot, 64, c.want));
    }
}

TEST_F(ColoringRenderTool, BadNamesAreUsageErrorsAndHelpListsTheModes)
{
    // The option is stricter than the stored setting: an unknown stored name falls back to Linear,
    // while here it ends the run with exit code 2 and no output file. The match is case-sensitive,
    // and an empty name is refused as well.
    for (const char* bad : {"Smooth", "", "fire,ocean", "log"}) {
        const ProgramResult r =
            Run({"--coloring", bad, Path("a.spt").string(), Path("bad.bmp").string()});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.err.find("--coloring must be one of linear, smooth, fire, ocean, rainbow, "
                             "inout, not '" +
                             std::string(bad) + "'"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(Path("bad.bmp")));
    }
    // The option as the last argument has no name to take, which is a usage error too.
    const ProgramResult r = Run({"--coloring"});
    EXPECT_EQ(r.exitCode, 2);
    const ProgramResult help = Run({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    for (const ModeCase& m : kModes)
        EXPECT_NE(help.out.find(m.name), std::string::npos) << m.name;
    EXPECT_NE(help.out.find("--coloring NAME"), std::string::npos);
}

}  // namespace
