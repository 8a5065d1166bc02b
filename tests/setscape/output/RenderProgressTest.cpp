// SPDX-License-Identifier: GPL-3.0-or-later
// setscape-render's progress line: drawn on a terminal (a pseudo-terminal
// made by script(1)) with rows, percentage, elapsed time and an estimate, at
// most ten times a second, never falling back, ending at 100%; silent with
// --quiet and through a pipe; the picture the same in every case. Also the
// line's text on its own, and --version.
#include "ProgressBar.h"
#include "TestFiles.h"
#include "engine/SpotRecord.h"
#include "output/SpotFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string Tool()
{
    return std::string(std::getenv("QM_BIN_DIR")) + "/setscape-render";
}

struct ShellRun {
    int exitCode = -1;
    std::string output;
    double seconds = 0;
};

// Runs `command` through sh; its standard output (the terminal's output
// when the command is script(1)).
ShellRun Shell(const std::string& command)
{
    ShellRun r;
    const auto start = std::chrono::steady_clock::now();
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        r.output.append(buf, n);
    const int status = p ? pclose(p) : -1;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// `s` as one word for sh.
std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q.append("'\\''");
        else
            q.push_back(c);
    }
    return q.append("'");
}

struct Frame {
    int rows, total, percent;
    std::string bar, tail;
};

// The lines drawn: the text between carriage returns, without the blanks
// that cover a longer line before and the terminal's line end.
std::vector<Frame> Frames(const std::string& output, std::vector<std::string>* other)
{
    static const std::regex line(
        R"(\[([#-]{24})\]  (\d+)/(\d+) rows  (\d+)%  (\d+:\d\d elapsed, .*))");
    std::vector<Frame> frames;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = output.size();
        std::string text = output.substr(start, end - start);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        std::smatch m;
        if (std::regex_match(text, m, line))
            frames.push_back({std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), m[1], m[5]});
        else if (!text.empty() && other)
            other->push_back(text);
        start = end + 1;
    }
    return frames;
}

class RenderProgress : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (std::system("command -v script >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "script(1) from util-linux is not installed";
        std::filesystem::create_directories(Path("config"));
        // The neck of the set at -0.75: slow escapes on both sides of the
        // real axis, long enough to be watched.
        WriteSpotFile(Path("neck.spt"), {0.002, -0.75, 0.0, 0x7F123456, 0x00ABCDEF, 100000});
    }

    std::string Env() const { return "XDG_CONFIG_HOME=" + Quote(Path("config").string()) + " "; }

    // The tool on a pseudo-terminal: script(1) gives it one as standard
    // input, output and error and copies what it writes.
    ShellRun OnTerminal(const std::string& args) const
    {
        const std::string inner = Env() + Quote(Tool()) + " " + args;
        return Shell("script -qec " + Quote(inner) + " /dev/null </dev/null");
    }

    static constexpr const char* kArgs = "--size 1024 ";
};

TEST_F(RenderProgress, TerminalShowsRowsPercentTimeAndEstimate)
{
    const std::string out = Path("tty.bmp").string();
    const ShellRun run = OnTerminal(kArgs + Quote(Path("neck.spt").string()) + " " + Quote(out));
    std::printf("[ measured ] 1024 x 1024 at limit 100000 on a terminal: %.2f s\n", run.seconds);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> other;
    const std::vector<Frame> frames = Frames(run.output, &other);
    EXPECT_TRUE(other.empty()) << other.front();
    ASSERT_GE(frames.size(), 2u) << run.output;

    bool between = false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        SCOPED_TRACE(testing::Message() << "frame " << i << ": " << f.rows << " " << f.tail);
        EXPECT_EQ(f.total, 1024);
        EXPECT_EQ(f.percent, f.rows * 100 / 1024);
        EXPECT_EQ(f.bar, std::string((std::size_t)(f.rows * 24 / 1024), '#') +
                             std::string((std::size_t)(24 - f.rows * 24 / 1024), '-'));
        if (i > 0) {
            EXPECT_GE(f.rows, frames[i - 1].rows);
        }
        if (f.rows > 0 && f.rows < 1024) {
            between = true;
            EXPECT_NE(f.tail.find(" elapsed, about "), std::string::npos);
            EXPECT_NE(f.tail.find(" left"), std::string::npos);
        }
    }
    // A render that outlasts a few redraws shows some between its ends.
    if (run.seconds > 0.4) {
        EXPECT_TRUE(between) << "no frame between the first and the last";
    }
    EXPECT_EQ(frames.front().rows, 0);
    EXPECT_NE(frames.front().tail.find("--:-- left"), std::string::npos);
    EXPECT_EQ(frames.back().rows, 1024);
    EXPECT_EQ(frames.back().percent, 100);
    EXPECT_NE(frames.back().tail.find("done"), std::string::npos);
    // At most ten a second (the first at once).
    EXPECT_LE((double)frames.size(), run.seconds * 10 + 1);
    // The line is ended, so the shell's prompt starts on a line of its own.
    EXPECT_EQ(run.output.back(), '\n');

    // The same picture as with no terminal.
    const std::string quiet = Path("pipe.bmp").string();
    const ShellRun piped = Shell(Env() + Quote(Tool()) + " " + kArgs +
                                 Quote(Path("neck.spt").string()) + " " + Quote(quiet) + " 2>&1");
    ASSERT_EQ(piped.exitCode, 0) << piped.output;
    EXPECT_EQ(piped.output, "");
    EXPECT_EQ(FileBytes(out), FileBytes(quiet));
}

// A rectangle counts its rows, the height, whichever edge is longer.
TEST_F(RenderProgress, RectangleCountsItsHeight)
{
    for (const auto& [width, height] : {std::pair{160, 900}, std::pair{900, 160}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const ShellRun run = OnTerminal(
            "--width " + std::to_string(width) + " --height " + std::to_string(height) + " " +
            Quote(Path("neck.spt").string()) + " " + Quote(Path("rect.bmp").string()));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::vector<Frame> frames = Frames(run.output, nullptr);
        ASSERT_GE(frames.size(), 2u) << run.output;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].total, height) << "frame " << i;
            EXPECT_LE(frames[i].rows, height) << "frame " << i;
            if (i > 0) {
                EXPECT_GE(frames[i].rows, frames[i - 1].rows) << "frame " << i;
            }
        }
        EXPECT_EQ(frames.back().rows, height);
        EXPECT_NE(frames.back().tail.find("done"), std::string::npos);
    }
}

TEST_F(RenderProgress, QuietTerminalAndPipesShowNothing)
{
    const std::string spot = Quote(Path("neck.spt").string());
    const ShellRun quiet =
        OnTerminal("--quiet --size 256 " + spot + " " + Quote(Path("q.bmp").string()));
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.output, "");
    EXPECT_FALSE(FileBytes(Path("q.bmp")).empty());

    // Standard error a pipe, standard output a terminal or a pipe.
    const ShellRun errPipe =
        Shell("script -qec " +
              Quote(Env() + Quote(Tool()) + " --size 256 " + spot + " " +
                    Quote(Path("e.bmp").string()) + " 2>" + Quote(Path("stderr.txt").string())) +
              " /dev/null </dev/null");
    EXPECT_EQ(errPipe.exitCode, 0);
    EXPECT_EQ(errPipe.output, "");
    EXPECT_TRUE(FileBytes(Path("stderr.txt")).empty());
    const ShellRun bothPipes = Shell(Env() + Quote(Tool()) + " --size 256 " + spot + " " +
                                     Quote(Path("p.bmp").string()) + " 2>&1 | cat");
    EXPECT_EQ(bothPipes.output, "");
    EXPECT_EQ(FileBytes(Path("q.bmp")), FileBytes(Path("p.bmp")));
}

// On a terminal an error is a line of its own, with no progress line.
TEST_F(RenderProgress, ErrorsStandAlone)
{
    const ShellRun run = OnTerminal("--size 64 " + Quote(Path("neck.spt").string()) + " " +
                                    Quote(Path("no such folder/x.bmp").string()));
    EXPECT_EQ(run.exitCode, 1);
    std::vector<std::string> other;
    Frames(run.output, &other);
    EXPECT_TRUE(Frames(run.output, nullptr).empty()) << run.output;
    ASSERT_EQ(other.size(), 1u) << run.output;
    EXPECT_EQ(other.back().rfind("setscape-render: ", 0), 0u) << other.back();
}

TEST(RenderVersion, VersionAndUsage)
{
    const ShellRun version = Shell(Quote(Tool()) + " --version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "setscape-render 1.5\n");
    // After other options too, and nothing is written.
    const ShellRun late = Shell(Quote(Tool()) + " --size 64 --version /nonexistent/x.bmp");
    EXPECT_EQ(late.exitCode, 0);
    EXPECT_EQ(late.output, "setscape-render 1.5\n");
    const ShellRun help = Shell(Quote(Tool()) + " --help");
    EXPECT_NE(help.output.find("  --quiet "), std::string::npos);
    EXPECT_NE(help.output.find("  --version "), std::string::npos);
}

TEST(ProgressLine, Texts)
{
    struct Case {
        std::int32_t done, total;
        std::chrono::milliseconds elapsed;
        const char* line;
    } cases[] = {
        {0, 2048, 0ms, "[------------------------]  0/2048 rows  0%  0:00 elapsed, --:-- left"},
        {512, 2048, 3000ms,
         "[######------------------]  512/2048 rows  25%  0:03 elapsed, about 0:09 left"},
        {2047, 2048, 59999ms,
         "[#######################-]  2047/2048 rows  99%  0:59 elapsed, about 0:00 left"},
        {2048, 2048, 75000ms,
         "[########################]  2048/2048 rows  100%  1:15 elapsed, done"},
        {1, 3, 3723000ms,
         "[########----------------]  1/3 rows  33%  1:02:03 elapsed, about 2:04:06 left"},
        {5000, 16, 10ms, "[########################]  16/16 rows  100%  0:00 elapsed, done"},
        {-3, 16, 10ms, "[------------------------]  0/16 rows  0%  0:00 elapsed, --:-- left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressLine(c.done, c.total, c.elapsed), c.line);
}

}  // namespace
