// SPDX-License-Identifier: GPL-3.0-or-later
// setscape-render end to end: real spot and settings files in, a BMP file
// out whose every pixel is the literal algorithm's; its errors; its memory.
#include "RenderToolFixture.h"
#include "TestFiles.h"
#include "engine/Grid.h"
#include "engine/SettingsStore.h"
#include "engine/SpotRecord.h"
#include "output/SpotFile.h"
#include "testsupport/BmpReader.h"
#include "testsupport/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs setscape-render as a child process and checks its exit code, its text and the BMP it writes
// against pixels the test draws itself with the literal grid. RunRender forks, points the child at
// the test's own settings folder, collects the output up to its end and only then reaps the child;
// Run in the fixture supplies that folder. The tests work in a temporary folder where SetUp has
// already put a.spt. The FIFO test goes through RunProgram instead, because it has to notice a run
// that hangs.
struct ToolRun {
    // Stays -1 when the pipe could not be made or when a signal ended the tool, so it never equals
    // an exit code that a test expects.
    int exitCode = -1;
    std::string output;  // stdout and stderr
    long maxRssKiB = 0;
};

ToolRun RunRender(const std::vector<std::string>& args, const std::string& configHome)
{
    const std::string tool = RenderToolPath();
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        // Set in the child alone, so the environment of the test process stays as it was.
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        // The pointers borrow from `tool` and `args`, which live until execv replaces the process.
        // execv takes non-const pointers, hence the casts.
        std::vector<char*> argv{const_cast<char*>(tool.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        // Reached only when execv failed. _exit leaves without running the exit handlers and
        // stream flushes copied from the test process.
        _exit(127);
    }
    // The parent has to drop its write end, or the read loop below would never see end of file.
    close(fds[1]);
    ToolRun r;
    char buf[512];
    // The pipe is drained before the wait: a tool that filled it would block in its write and
    // never exit.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        r.output.append(buf, (std::size_t)n);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    // wait4 gives the resource usage of this one child, where getrusage with RUSAGE_CHILDREN would
    // give the largest of all children so far.
    wait4(pid, &status, 0, &usage);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux reports ru_maxrss in KiB, so no conversion is needed.
    r.maxRssKiB = usage.ru_maxrss;
    return r;
}

class RenderTool : public RenderToolTest {
protected:
    ToolRun Run(const std::vector<std::string>& args) const { return RunRender(args, Config()); }
};

TEST_F(RenderTool, SpotBecomesTheEnginesPictureAtEitherDepth)
{
    // BMP rows are padded to a multiple of four bytes. At 24 bits a row of 131 pixels has 393
    // bytes and needs 3 more, while 16 pixels make 48 and need none; 16 is also the smallest size
    // the tool accepts.
    struct Case {
        std::int32_t size;
        const char* bits;
        std::uint16_t bitCount;
    } cases[] = {{131, "24", 24}, {131, "32", 32}, {16, "24", 24}};
    for (const Case& c : cases) {
        const ToolRun r = Run({"--size", std::to_string(c.size), "--bits", c.bits,
                               Path("a.spt").string(), Path("out.bmp").string()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output, "");
        const BmpImage f = ParseBmp(FileBytes(Path("out.bmp")));
        ASSERT_EQ(f.problem, "");
        EXPECT_EQ(f.biBitCount, c.bitCount);
        EXPECT_EQ(f.biWidth, c.size);
        EXPECT_EQ(f.biHeight, c.size);
        // The file and info headers take 14 + 40 = 54 bytes. For 131 pixels at 24 bits the image
        // is 396 * 131 = 51876 bytes and the file 51930.
        EXPECT_EQ(f.biSizeImage, f.bfSize - 54);
        EXPECT_EQ(f.pixels, LiteralGrid(SpotState(), c.size)) << c.size << " at " << c.bits;
    }
}

TEST_F(RenderTool, LargePictureSpansSeveralBands)
{
    // 2900 rows come out in bands of 1446, 1446 and 8 rows.
    const std::int32_t n = 2900;
    // The size is joined to its option with '=' here, and without --bits the depth has to come out
    // as 24.
    const ToolRun r = Run({"--size=2900", Path("a.spt").string(), Path("big.bmp").string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const BmpImage f = ParseBmp(FileBytes(Path("big.bmp")));
    ASSERT_EQ(f.problem, "");
    EXPECT_EQ(f.biBitCount, 24);
    const std::vector<COLORREF> grid = LiteralGrid(SpotState(), n);
    ASSERT_EQ(f.pixels.size(), grid.size());
    // Compared one at a time so that a failure names the column and row instead of printing 8.41
    // million values.
    for (std::size_t i = 0; i < grid.size(); ++i)
        ASSERT_EQ(f.pixels[i], grid[i]) << "pixel " << i % n << "," << i / n;
}

TEST_F(RenderTool, WithoutASpotTheFullViewTakesTheStoredSettings)
{
    // WriteSettings runs in this process, so this process needs the test's settings folder too.
    setenv("XDG_CONFIG_HOME", Config().c_str(), 1);
    RenderState stored;
    stored.m_inColor = 0x7F123456;
    stored.m_outColor = 0x0000FF80;
    stored.m_force24 = 0;
    stored.m_zoomRate = 5;
    stored.m_maxIter = 50;
    stored.m_size = 130;
    WriteSettings(stored);
    const std::filesystem::path store = Path("config/Quillmoor/Setscape.conf");
    // Taken before the first run and compared after the last; the check that it is not empty keeps
    // that comparison from passing on nothing.
    const auto before = FileBytes(store);
    ASSERT_FALSE(before.empty());

    ToolRun r = Run({Path("full.bmp").string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    BmpImage f = ParseBmp(FileBytes(Path("full.bmp")));
    ASSERT_EQ(f.problem, "");
    EXPECT_EQ(f.biBitCount, 24) << "the stored Force 24-bit does not matter";
    // The colour steps follow from the colours and the limit set above, so they must be worked out
    // before the expected grid is drawn.
    UpdateColorSteps(stored);
    EXPECT_EQ(f.pixels, LiteralGrid(stored, 130)) << "the stored Window Size is the default";

    // A spot replaces the region, colours and limit, never the store.
    r = Run({"--size", "64", Path("a.spt").string(), Path("spot.bmp").string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    f = ParseBmp(FileBytes(Path("spot.bmp")));
    EXPECT_EQ(f.pixels, LiteralGrid(SpotState(), 64));
    EXPECT_EQ(FileBytes(store), before);
}

TEST_F(RenderTool, BadInputGivesAMessageAndNoFile)
{
    WriteBytes(Path("short.spt"), std::vector<std::uint8_t>(39, 0));
    const std::string out = Path("x.bmp").string();
    const std::string spot = Path("a.spt").string();
    // Exit code 2 stands for a command line the tool rejects, 1 for a file it cannot read or
    // write. The sizes 15 and 16385 lie just outside the accepted range.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string says;
    } cases[] = {
        {{}, 2, "no output file given"},
        {{"--size", "15", out}, 2, "--size must be a whole number from 16 to 16384, not '15'"},
        {{"--size", "16385", out}, 2, "not '16385'"},
        {{"--size", "12x", out}, 2, "not '12x'"},
        {{"--size=", out}, 2, "not ''"},
        {{out, "--size"}, 2, "option '--size' needs a value"},
        {{"--bits", "16", out}, 2, "--bits must be 24 or 32, not '16'"},
        {{"--frob", out}, 2, "unknown option '--frob'"},
        {{spot, spot, out}, 2, "too many arguments"},
        {{spot}, 2, "the output file '" + spot + "' has the extension of a spot file"},
        {{out, spot}, 2, "the spot comes first, OUT.bmp last"},
        {{Path("x.bmp").string(), Path("B.SPT").string()}, 2, "has the extension of a spot file"},
        {{Path("missing.spt").string(), out},
         1,
         Path("missing.spt").string() + ": No such file or directory"},
        {{Path("short.spt").string(), out},
         1,
         Path("short.spt").string() + ": The file does not appear to be a valid Spot file."},
        {{Path("").string(), out}, 1, "Is a directory"},
        {{"--size", "16", "--format", "bmp", Path("").string() + "/"},
         1,
         Path("").string() + "/: Is a directory"},
        {{"--size", "16", Path("none/x.bmp").string()},
         1,
         Path("none/x.bmp").string() + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        const ToolRun r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        // rfind from position 0 can match only at the start, which makes this a test for the
        // prefix.
        EXPECT_EQ(r.output.rfind("setscape-render: ", 0), 0u) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        if (c.exitCode == 2) {
            EXPECT_NE(r.output.find("Try 'setscape-render --help'"), std::string::npos);
        }
        // Holds after each case, so no case needs to clean up for the next.
        EXPECT_FALSE(std::filesystem::exists(out)) << r.output;
    }
    // Some cases put the spot where the output file belongs, so its 40 bytes must still be there.
    EXPECT_EQ(FileBytes(Path("a.spt")).size(), 40u) << "the spot was overwritten";
    const ToolRun help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("Usage: setscape-render [options] [SPOT.spt] OUT.bmp\n", 0), 0u);
    // The full listing also shows stray files under other names, such as temporary ones.
    EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"a.spt", "config", "short.spt"}));
}

TEST_F(RenderTool, MemoryStaysSmallForAPictureLargerThanIt)
{
    // 6144 x 6144 pixels are 144 MiB at 32 bits; the tool must stream them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's shadow memory inflates the resident size";
#endif
    // A limit of 1 keeps the work per pixel small, so the large picture is drawn quickly.
    WriteSpotFile(Path("flat.spt"), {2.0, 0.0, 0.0, 0x00400040, 0x00C0C0C0, 1});
    const ToolRun r = Run({"--size", "6144", Path("flat.spt").string(), Path("big.bmp").string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(std::filesystem::file_size(Path("big.bmp")), 54u + 6144ull * 6144 * 3);
    // The pixels take 108 MiB at 24 bits, so a tool that held them all at once could not stay
    // under 64 MiB.
    EXPECT_LT(r.maxRssKiB, 64 * 1024) << "peak resident KiB";
    std::filesystem::remove(Path("big.bmp"));
}

TEST_F(RenderTool, APipeAtTheSettingsPathGivesTheDefaultsAtOnce)
{
    // A FIFO in place of the settings file: the defaults, within a bound,
    // and the FIFO is left as it is.
    const std::filesystem::path store = Path("config/Quillmoor/Setscape.conf");
    std::filesystem::create_directories(store.parent_path());
    ASSERT_EQ(mkfifo(store.c_str(), 0600), 0);
    const std::string out = Path("fifo.bmp").string();
    // A plain open of a FIFO for reading waits for a writer, and none comes here. RunProgram
    // reports such a hang as timedOut, where RunRender would wait with it.
    const ProgramResult r = RunProgram({RenderToolPath(), "--size", "16", out}, StdinMode::Closed,
                                       20, {"XDG_CONFIG_HOME=" + Config()});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_TRUE(std::filesystem::is_fifo(store));
}

}  // namespace
