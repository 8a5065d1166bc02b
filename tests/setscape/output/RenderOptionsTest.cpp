// SPDX-License-Identifier: GPL-3.0-or-later
// setscape-render for scripts: the output's format from its suffix or
// --format (streams BMP unless told), the region from a spot, a position
// text or --center/--half-width (two of them refused), the limit and colours
// that override it; every picture against the literal grid, every refusal
// with its message and exit status and without a file.
#include "RenderToolFixture.h"
#include "TestFiles.h"
#include "engine/Grid.h"
#include "engine/PositionText.h"
#include "engine/SettingsStore.h"
#include "engine/SpotRecord.h"
#include "output/SpotFile.h"
#include "testsupport/BmpReader.h"
#include "testsupport/PngReader.h"
#include "testsupport/RunProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs setscape-render with the options a script would use and checks the picture, or the refusal,
// that comes back. The fixture's Run puts the fixed size first and redirects the standard streams
// through a shell when asked; Decode then tells the format from the bytes, and the pixels are
// compared with LiteralGrid for the expected state. Output to pipes is collected by
// ReadFifoDuring, which reads while the tool runs. Refusals are tables of arguments and message
// parts, checked together with the exit status and the absence of an output file.
constexpr std::int32_t kSize = 24;

// The pixels of a BMP ('B') or PNG ('P') file's bytes, top row first, or
// the reason they cannot be read.
struct Picture {
    // Stays 0 when the bytes are in neither format. It is set even if decoding then fails, so
    // `problem` has to be looked at before the pixels are trusted.
    char kind = 0;
    // Read from a BMP, and 0 for a PNG, so the tables of cases use 0 there too.
    std::uint16_t bits = 0;
    std::vector<COLORREF> pixels;
    std::string problem;
};

// Goes by the leading bytes and never by a name, which is what lets a test see that a.jpg holds a
// PNG. The lengths are tested before the bytes are indexed, so empty or very short output ends in
// the last branch with its size in the message.
Picture Decode(const std::vector<std::uint8_t>& bytes)
{
    Picture p;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        const BmpImage bmp = ParseBmp(bytes);
        p = {'B', bmp.biBitCount, bmp.pixels, bmp.problem};
    } else if (bytes.size() >= 8 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') {
        const PngImage png = ReadPng(bytes);
        p = {'P', 0, png.pixels, png.info.problem};
    } else {
        p.problem = "neither BMP nor PNG (" + std::to_string(bytes.size()) + " bytes)";
    }
    return p;
}

std::vector<std::uint8_t> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

class RenderOptions : public RenderToolTest {
protected:
    // Stored values unlike the defaults, so that taking them shows. Qt
    // keeps the first settings folder of a process, so only one test of
    // the file writes them.
    void StoreSettings()
    {
        // This changes the test's own process, because WriteSettings runs here and not in the
        // tool. It has to come first, so that the settings land in the folder that Run later names
        // to the tool.
        setenv("XDG_CONFIG_HOME", Config().c_str(), 1);
        m_stored.m_inColor = 0x00112233;
        m_stored.m_outColor = 0x000080FF;
        m_stored.m_maxIter = 60;
        WriteSettings(m_stored);
        // The colour steps are derived from the colours and the limit, so they are renewed after
        // those change and before a copy of m_stored serves as an expected state.
        UpdateColorSteps(m_stored);
    }
    // The tool at the tests' size, its standard input or output redirected
    // from or to a file when one is named.
    ProgramResult Run(const std::vector<std::string>& args, const std::string& stdinFile = "",
                      const std::string& stdoutFile = "") const
    {
        std::vector<std::string> argv;
        std::string redirect;
        if (!stdinFile.empty())
            redirect += " < '" + stdinFile + "'";
        if (!stdoutFile.empty())
            redirect += " > '" + stdoutFile + "'";
        // The words after the script become $0, the tool's path, and "$@", its arguments, so they
        // reach the tool without being split again. exec replaces the shell, so the exit status is
        // the tool's own. The file names stand in single quotes, which keeps spaces in them whole.
        if (!redirect.empty())
            argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\"" + redirect};
        argv.push_back(RenderToolPath());
        // The size goes before the test's arguments, so that a case can end the command line with
        // an option that lacks its value.
        argv.push_back("--size=" + std::to_string(kSize));
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, StdinMode::Closed, 60, {"XDG_CONFIG_HOME=" + Config()});
    }
    std::string P(const std::string& name) const { return Path(name).string(); }
    // The stored state with the region of `r` and its other values.
    static RenderState With(const SpotRecord& r)
    {
        // The state starts from RenderState's defaults and not from m_stored; the record is then
        // applied to it. A spot or position text is therefore expected to bring its own colours
        // and limit, whatever the settings hold.
        RenderState st;
        ApplySpotRecord(st, r);
        return st;
    }

    RenderState m_stored;
};

TEST_F(RenderOptions, SuffixOrFormatChoosesTheFile)
{
    // A name ending in .bmp or .png, in either letter case, must agree with --format. Any other
    // name needs --format, and then keeps its odd suffix: a.jpg may hold a PNG.
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        char kind;  // 'B' or 'P' when written
        std::uint16_t bits;
        std::string says;
    } cases[] = {
        {"a.jpg", {}, 2, 0, 0, "ends in neither .bmp nor .png; name it so, or give --format"},
        {"x.pngs", {}, 2, 0, 0, "ends in neither .bmp nor .png"},
        {"noext", {}, 2, 0, 0, "ends in neither .bmp nor .png"},
        {"a.jpg", {"--format", "png"}, 0, 'P', 0, ""},
        {"a.jpg", {"--format=bmp"}, 0, 'B', 24, ""},
        {"noext", {"--format", "PNG"}, 0, 'P', 0, ""},
        {"a.jpg", {"--format", "bmp", "--bits", "32"}, 0, 'B', 32, ""},
        {"a.PNG", {"--format", "png"}, 0, 'P', 0, ""},
        {"a.Bmp", {"--format", "bmp"}, 0, 'B', 24, ""},
        {"a.bmp", {"--format", "png"}, 2, 0, 0, "--format png does not match the name"},
        {"a.png", {"--format", "bmp"}, 2, 0, 0, "--format bmp does not match the name"},
        {"a.gif", {"--format", "gif"}, 2, 0, 0, "--format must be bmp or png, not 'gif'"},
        {"a.jpg", {"--format", "png", "--bits", "32"}, 2, 0, 0, "--bits applies to a BMP file"},
        {"a.jpg", {"--format"}, 2, 0, 0, "option '--format' needs a value"},
    };
    for (const auto& c : cases) {
        // The files first, so that an option may end the line.
        std::vector<std::string> args{P("a.spt"), P(c.name)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult r = Run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        // A refusal must give its reason, point to --help and leave no file under the requested
        // name.
        if (c.exitCode != 0) {
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("Try 'setscape-render --help'"), std::string::npos) << r.err;
            EXPECT_FALSE(std::filesystem::exists(Path(c.name))) << c.name;
            continue;
        }
        const Picture pic = Decode(FileBytes(Path(c.name)));
        ASSERT_EQ(pic.problem, "") << c.name;
        EXPECT_EQ(pic.kind, c.kind) << c.name;
        EXPECT_EQ(pic.bits, c.bits) << c.name;
        EXPECT_EQ(pic.pixels, LiteralGrid(SpotState(), kSize)) << c.name;
        // Names recur in the table. a.jpg is written by three cases and must be absent after two
        // later refusals, so a file left here would make those fail.
        std::filesystem::remove(Path(c.name));
    }
    EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"a.spt", "config"}));
}

// What a reader of the FIFO at `path` got while `run` ran; the reader is
// let go when the program never opened the FIFO.
std::vector<std::uint8_t> ReadFifoDuring(const std::string& path, const std::function<void()>& run)
{
    std::vector<std::uint8_t> got;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        const int fd = open(path.c_str(), O_RDONLY);
        std::uint8_t buf[65536];
        // read gives 0 once the last writer has closed the FIFO, which ends the loop. If the open
        // failed, the loop body is never entered.
        for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;)
            got.insert(got.end(), buf, buf + n);
        if (fd >= 0)
            close(fd);
        done = true;
    });
    run();
    // When `run` returns, the reader may have finished, may still be emptying the FIFO, or may
    // still be blocked in open because nobody wrote.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        // Opened this way, a FIFO without a reader fails at once instead of blocking, and the loop
        // tries again. Once the reader is there the open succeeds, which releases a reader stuck
        // in its own open, and the close then gives it the end of file.
        const int w = open(path.c_str(), O_WRONLY | O_NONBLOCK);  // succeeds once it waits
        if (w >= 0) {
            close(w);
            break;
        }
        std::this_thread::yield();
    }
    // The join has to come before the return, since the thread writes to this function's locals.
    reader.join();
    return got;
}

TEST_F(RenderOptions, StreamsAreBmpUnlessFormatSaysPng)
{
    ASSERT_EQ(mkfifo(P("pipe").c_str(), 0600), 0);
    const struct {
        std::string out;
        std::vector<std::string> args;
        char kind;
    } cases[] = {
        {"-", {}, 'B'},
        {"-", {"--format", "png"}, 'P'},
        {"-", {"--bits", "32"}, 'B'},
        {"/dev/stdout", {}, 'B'},
        {"/dev/stdout", {"--format=png"}, 'P'},
        {P("pipe"), {}, 'B'},
        {P("pipe"), {"--format", "png"}, 'P'},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(P("a.spt"));
        args.push_back(c.out);
        // Standard output is the FIFO where OUT is not.
        const bool named = c.out == P("pipe");
        ProgramResult r;
        // The result of the run is assigned inside the lambda, as ReadFifoDuring itself returns
        // the bytes read from the pipe.
        const std::vector<std::uint8_t> bytes =
            ReadFifoDuring(P("pipe"), [&] { r = Run(args, "", named ? "" : P("pipe")); });
        ASSERT_EQ(r.exitCode, 0) << c.out << ": " << r.err;
        EXPECT_EQ(r.err, "");
        const Picture pic = Decode(bytes);
        ASSERT_EQ(pic.problem, "") << c.out;
        EXPECT_EQ(pic.kind, c.kind) << c.out;
        EXPECT_EQ(pic.pixels, LiteralGrid(SpotState(), kSize)) << c.out;
    }
    // /dev/stdout is BMP by its name, also where it is a regular file.
    const ProgramResult toFile = Run({P("a.spt"), "/dev/stdout"}, "", P("stdout.bin"));
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    const Picture pic = Decode(FileBytes(Path("stdout.bin")));
    EXPECT_EQ(pic.kind, 'B') << pic.problem;
    EXPECT_EQ(pic.pixels, LiteralGrid(SpotState(), kSize));
    std::filesystem::remove(Path("stdout.bin"));
    // Standard output is written where it points, with its offset and flags:
    // appended to what a file already holds, and into a file that has no
    // name any more (the test's own capture), never into a new file by the
    // name its link shows.
    WriteBytes(Path("log.bin"), Bytes("kept"));
    // RunProgram is called directly because Run can redirect only with ">", which empties the
    // file, and this case needs ">>".
    const ProgramResult appended =
        RunProgram({"/bin/sh", "-c", "exec \"$0\" \"$@\" >> '" + P("log.bin") + "'",
                    RenderToolPath(), "--size=" + std::to_string(kSize), P("a.spt"), "/dev/stdout"},
                   StdinMode::Closed, 60, {"XDG_CONFIG_HOME=" + Config()});
    ASSERT_EQ(appended.exitCode, 0) << appended.err;
    const std::vector<std::uint8_t> log = FileBytes(Path("log.bin"));
    // The slices below start at offset 4, so the log must be longer than that. Truncating the file
    // or writing from its start would lose "kept".
    ASSERT_GT(log.size(), 4u);
    EXPECT_EQ(std::string(log.begin(), log.begin() + 4), "kept");
    const Picture afterKept = Decode(std::vector<std::uint8_t>(log.begin() + 4, log.end()));
    EXPECT_EQ(afterKept.problem, "");
    EXPECT_EQ(afterKept.pixels, LiteralGrid(SpotState(), kSize));
    std::filesystem::remove(Path("log.bin"));
    for (const char* out : {"-", "/dev/stdout"}) {
        // With no file named, standard output is RunProgram's own capture, and the picture comes
        // back in captured.out.
        const ProgramResult captured = Run({P("a.spt"), out});
        ASSERT_EQ(captured.exitCode, 0) << out << ": " << captured.err;
        const Picture shown =
            Decode(std::vector<std::uint8_t>(captured.out.begin(), captured.out.end()));
        EXPECT_EQ(shown.problem, "") << out;
        EXPECT_EQ(shown.pixels, LiteralGrid(SpotState(), kSize)) << out;
    }
    // A device is written in place too.
    const ProgramResult r = Run({P("a.spt"), "/dev/null"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Only the FIFO made by this test is added to the starting entries, so no run left a file of
    // its own beside it.
    EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"a.spt", "config", "pipe"}));
}

TEST_F(RenderOptions, RegionComesFromOnePlaceAndValuesOverrideIt)
{
    // This must come before the first run and before the table, whose expected states copy
    // m_stored.
    StoreSettings();
    const SpotRecord view{0.125, -0.7436, 0.1318, 0x00FF0000, 0x00101010, 300};
    const std::string text = FormatPositionText(view);
    // The file starts with a comment line ended by CR LF, so reading it back also shows that such
    // a line is passed over.
    WriteBytes(Path("view.txt"), Bytes("# from the clipboard\r\n" + text));
    const SpotRecord spot = m_spot;
    // Gives the stored colours and limit with the region named, which is what the tool should draw
    // when no spot or position text is given. With no region options either, that region is centre
    // 0,0 and half-width 2; giving only one of --center and --half-width leaves the other at that
    // default.
    auto stored = [&](double re, double im, double half) {
        RenderState st = m_stored;
        st.m_centerX = re, st.m_centerY = im, st.m_scale = half;
        UpdateColorSteps(st);
        return st;
    };
    // Works on a copy, with the limit and both colours always set together, so a case that
    // overrides one of them passes the old values for the rest.
    auto changed = [](RenderState st, std::int32_t limit, COLORREF in, COLORREF out) {
        st.m_maxIter = limit, st.m_inColor = in, st.m_outColor = out;
        UpdateColorSteps(st);
        return st;
    };
    // Colours on the command line are RRGGBB, but a COLORREF has red in its lowest byte. #102030
    // is therefore expected as 0x00302010, and A0b0C0 as 0x00C0B0A0.
    const struct {
        std::vector<std::string> args;
        RenderState expected;
        std::string stdinFile;
    } cases[] = {
        {{}, stored(0.0, 0.0, 2.0), ""},
        {{"--center", "-0.75,0.1", "--half-width", "0.25"}, stored(-0.75, 0.1, 0.25), ""},
        {{"--center=0.3,-5e-1"}, stored(0.3, -0.5, 2.0), ""},
        {{"--half-width", "0.5"}, stored(0.0, 0.0, 0.5), ""},
        {{"--view", text}, With(view), ""},
        {{"--view=@" + P("view.txt")}, With(view), ""},
        {{"--view", "@-"}, With(view), P("view.txt")},
        {{"--iterations", "1"}, changed(stored(0, 0, 2), 1, 0x00112233, 0x000080FF), ""},
        {{P("a.spt"), "--iterations", "7"},
         changed(With(spot), 7, spot.inColor, spot.outColor),
         ""},
        {{"--in-color", "#102030", P("a.spt"), "--out-color=A0b0C0"},
         changed(With(spot), spot.maxIter, 0x00302010, 0x00C0B0A0),
         ""},
        {{"--view", text, "--iterations", "32767", "--in-color", "FFFFFF"},
         changed(With(view), 32767, 0x00FFFFFF, view.outColor),
         ""},
        {{"--center", "-0.75,0.1", "--half-width", "0.25", "--out-color", "#000000"},
         changed(stored(-0.75, 0.1, 0.25), 60, 0x00112233, 0),
         ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // Added last, which also gives args[0] a value in the case that has no arguments of its
        // own.
        args.push_back(P("out.png"));
        const ProgramResult r = Run(args, c.stdinFile);
        ASSERT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
        const Picture pic = Decode(FileBytes(Path("out.png")));
        ASSERT_EQ(pic.problem, "");
        EXPECT_EQ(pic.pixels, LiteralGrid(c.expected, kSize)) << "with " << args[0];
        // With the file gone, the next case can pass only on a picture that its own run wrote.
        std::filesystem::remove(Path("out.png"));
    }
}

TEST_F(RenderOptions, TwoRegionsAreRefused)
{
    const std::string text = FormatPositionText(m_spot);
    WriteBytes(Path("view.txt"), Bytes(text));
    const std::string spot = P("a.spt");
    // The message names the sources in a fixed order, spot file, --view, then --center and
    // --half-width, whatever their order on the command line. The last case points to standard
    // input but supplies no file for it; status 2 with this message shows that the clash is found
    // before any text is read.
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{spot, "--view", text}, "by the spot file '" + spot + "' and by --view"},
        {{"--view=@" + P("view.txt"), spot}, "by the spot file '" + spot + "' and by --view"},
        {{"--center", "0,0", spot}, "by the spot file '" + spot + "' and by --center"},
        {{spot, "--half-width", "1"}, "by the spot file '" + spot + "' and by --half-width"},
        {{"--view", text, "--center", "1,1", "--half-width", "1"},
         "by --view and by --center and --half-width"},
        {{"--half-width", "1", "--view", "@-"}, "by --view and by --half-width"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(P("out.bmp"));
        const ProgramResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("setscape-render: the region is given twice, " + c.says +
                             "; give only one of a spot file, --view and --center/--half-width"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"a.spt", "config", "view.txt"}));
}

TEST_F(RenderOptions, BadValuesAreRefusedWithoutAFile)
{
    WriteBytes(Path("v2.txt"), Bytes("setscape-position=2\n"));
    WriteBytes(Path("bad.txt"), Bytes(FormatPositionText(m_spot) + "iterations=9\n"));
    // One byte more than 1 MiB. It is all '#', a single long comment line, so the length is what
    // gets it refused.
    WriteBytes(Path("long.txt"), std::vector<std::uint8_t>((1 << 20) + 1, '#'));
    WriteBytes(Path("empty.txt"), {});
    // Opening this FIFO to read would wait for a writer that never comes. The tool must see what
    // kind of file it is beforehand, and the timedOut check below catches a wait.
    ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);
    // Status 2 is for a bad value on the command line, including a faulty text given directly to
    // --view. Status 1 is for a text that comes from a file or standard input and cannot be read
    // or understood. 1e400 is too large for a double and 1e-400 too small, so they are refused
    // like inf and 0, with the message quoting them as typed.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string says;
        // The default lets a row leave this out; only the row that reads standard input names a
        // file.
        std::string stdinFile = "";
    } cases[] = {
        {{"--iterations", "0"}, 2, "--iterations must be a whole number from 1 to 32767, not '0'"},
        {{"--iterations", "32768"}, 2, "not '32768'"},
        {{"--iterations=-5"}, 2, "not '-5'"},
        {{"--iterations", "1e3"}, 2, "not '1e3'"},
        {{"--in-color", "red"}, 2, "--in-color must be a color #RRGGBB or RRGGBB, not 'red'"},
        {{"--in-color", "#12345"}, 2, "not '#12345'"},
        {{"--out-color", "1234567"}, 2, "--out-color must be a color #RRGGBB or RRGGBB"},
        {{"--out-color", "#7F123456"}, 2, "not '#7F123456'"},
        {{"--out-color", "#12345G"}, 2, "not '#12345G'"},
        {{"--out-color="}, 2, "not ''"},
        {{"--center", "1"}, 2, "--center must be two finite numbers RE,IM, not '1'"},
        {{"--center", "1,2,3"}, 2, "not '1,2,3'"},
        {{"--center", ",1"}, 2, "not ',1'"},
        {{"--center", "nan,0"}, 2, "not 'nan,0'"},
        {{"--center", "0,-inf"}, 2, "not '0,-inf'"},
        {{"--center", "1e400,0"}, 2, "not '1e400,0'"},
        {{"--center", "1, 2"}, 2, "not '1, 2'"},
        {{"--half-width", "0"}, 2, "--half-width must be a finite number above 0, not '0'"},
        {{"--half-width", "-1"}, 2, "not '-1'"},
        {{"--half-width", "-0"}, 2, "not '-0'"},
        {{"--half-width", "inf"}, 2, "not 'inf'"},
        {{"--half-width", "nan"}, 2, "not 'nan'"},
        {{"--half-width", "1e-400"}, 2, "not '1e-400'"},
        {{"--half-width"}, 2, "option '--half-width' needs a value"},
        {{"--view", "center-re=0"}, 2, "--view: line 1: the text must begin with"},
        {{"--view", FormatPositionText(m_spot) + "center-re=1\n"},
         2,
         "--view: line 8: center-re is given twice (also on line 2)"},
        {{"--view", "@"}, 2, "--view @ needs a file name, or - for standard input"},
        {{"--view", "@" + P("missing.txt")}, 1, P("missing.txt") + ": No such file or directory"},
        {{"--view", "@" + P("v2.txt")},
         1,
         P("v2.txt") + ": line 1: version 2 of the position text is not known here"},
        {{"--view", "@" + P("bad.txt")}, 1, P("bad.txt") + ": line 8: iterations is given twice"},
        {{"--view", "@" + P("")}, 1, P("") + ": Is a directory"},
        {{"--view", "@" + P("fifo")}, 1, P("fifo") + ": Not a regular file (a pipe)"},
        {{"--view", "@" + P("long.txt")}, 1, P("long.txt") + ": longer than 1 MiB"},
        {{"--view", "@-"}, 1, "standard input: the text is empty", P("empty.txt")},
    };
    for (const auto& c : cases) {
        // The output's name comes first so that --half-width can end the line without a value.
        // Each row has at least one argument, so args[1] exists for the messages below.
        std::vector<std::string> args{P("out.bmp")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult r = Run(args, c.stdinFile);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, c.exitCode) << args[1] << ": " << r.err;
        EXPECT_EQ(r.err.rfind("setscape-render: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Compares two conditions, so it checks both ways: the hint to --help must be there with
        // status 2 and must be missing with status 1.
        EXPECT_EQ(r.err.find("Try 'setscape-render --help'") != std::string::npos, c.exitCode == 2)
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(Path("out.bmp"))) << args[1];
    }
}

}  // namespace
