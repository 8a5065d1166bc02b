// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderCommandLine.h"

#include "common/Ascii.h"
#include "engine/DeepText.h"
#include "engine/PositionText.h"
#include "engine/SettingsStore.h"
#include "output/AtomicFile.h"
#include "output/FileError.h"
#include "output/PngFile.h"
#include "output/SpotFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Turns the command line of setscape-render into RenderOptions, and those into the state or deep
// spot to draw. ParseArguments collects the options through a table of Take functions, keeps
// region and iteration texts unread until it knows whether --deep was given, and then checks
// sizes, region and file names in that order. StateToDraw and DeepSpotToDraw run afterwards: they
// load the stored settings, lay the region's source over them and apply the single overrides last.
// Wrong usage is thrown as UsageError; spot and view files are opened only in the second stage,
// where bad contents raise std::runtime_error.
const char* const kRenderUsage =
    "Usage: setscape-render [options] [SPOT.spt] OUT.bmp\n"
    "Render a Setscape spot, or the full view when no spot is given, into a BMP file,\n"
    "or into a PNG file when OUT ends in .png.\n"
    "\n"
    "Without a spot the full view is drawn with the stored In Color, Out Color and\n"
    "Max Iterations of the viewer's settings.\n"
    "\n"
    "Options:\n"
    "  --size N          edge of the picture in pixels, 16..16384\n"
    "                    (default: the stored Window Size)\n"
    "  --width W         with --height H, a W x H picture in place of the square,\n"
    "  --height H        each 16..16384 (not with --size); the half-width then spans\n"
    "                    the shorter edge, the longer one shows more around the centre\n"
    "  --bits 24|32      bits per pixel of the BMP file (default: 24; not for a PNG)\n"
    "  --format bmp|png  the format of OUT; needed when OUT ends in neither .bmp nor\n"
    "                    .png, except that '-' (standard output), /dev/stdout, a pipe\n"
    "                    or a device gets BMP without it\n"
    "  --view TEXT       the region, colors and limit of a position text, as Copy\n"
    "                    Position gives it; --view @FILE reads the text from FILE,\n"
    "                    --view @- from standard input\n"
    "  --center RE,IM    the centre of the region (default 0,0)\n"
    "  --half-width H    half the edge of the region, above 0 (default 2)\n"
    "  --iterations N    Max Iterations, 1..32767\n"
    "  --in-color C      In Color, C as #RRGGBB or RRGGBB in hex\n"
    "  --out-color C     Out Color, likewise\n"
    "  --coloring NAME   the coloring mode: linear, smooth, fire, ocean, rainbow or\n"
    "                    inout (default: the viewer's stored Coloring)\n"
    "  --deep            Deep Zoom: the region's numbers are exact decimals of any\n"
    "                    depth (a half-width down to 1e-9000), --iterations takes up\n"
    "                    to 10000000, SPOT may be a .spx text spot, and the picture\n"
    "                    is drawn by the perturbation renderer, square only\n"
    "  --quiet           show no progress (it is shown only when standard error is a\n"
    "                    terminal)\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "The region comes from one place: a spot file, --view, or --center and\n"
    "--half-width; two of them are an error. --iterations, --in-color and\n"
    "--out-color override the spot's, the view's or the stored values. A spot named\n"
    "*.spx is a text spot: a position text.\n";

namespace {

// The most a view text read from a file may hold.
constexpr std::size_t kMaxViewFileBytes = 1 << 20;
// The messages of Edge and the help text spell these bounds out as digits, so a change here must
// be made there too.
constexpr std::int32_t kMinSize = 16;
constexpr std::int32_t kMaxSize = 16384;
// Limit of the plain mode only; with --deep, kDeepTextMaxIterations applies instead.
// ReadIterations and the help text repeat the number.
constexpr std::int32_t kMaxIterations = 32767;

// The text in single quotes, as messages show a value.
std::string Quoted(std::string_view s)
{
    // Starts as all quotes, two longer than the text, and the text then overwrites the middle: abc
    // makes five quotes, of which the outer two remain.
    std::string q(s.size() + 2, '\'');
    s.copy(q.data() + 1, s.size());
    return q;
}

// Reads a whole decimal number, or nothing if any character is left over: "24" gives 24, while
// "24x", " 24", "+24", an empty text and a value beyond 32 bits give nullopt. A minus sign is
// read, so callers check the range themselves.
std::optional<std::int32_t> ParseInt(std::string_view text)
{
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

// A finite number of the position text's syntax; a decimal too close to
// zero for a double is that zero.
std::optional<double> ParseFinite(std::string_view text)
{
    const NumberResult n = ParsePositionNumber(text);
    // TooSmall passes because a coordinate may be zero; ReadHalfWidth, which needs a value above
    // zero, does its own stricter test.
    if ((n.status != NumberRead::Ok && n.status != NumberRead::TooSmall) || !std::isfinite(n.value))
        return std::nullopt;
    return n.value;
}

// An edge of the picture: a whole number from kMinSize to kMaxSize.
std::int32_t Edge(const char* option, std::string_view value)
{
    const auto n = ParseInt(value);
    if (!n || *n < kMinSize || *n > kMaxSize)
        throw UsageError{std::string(option) + " must be a whole number from 16 to 16384, not " +
                         Quoted(value)};
    return *n;
}

// Like the other Take functions, this has the signature kValueOptions needs and overwrites an
// earlier value, so the last use of a repeated option counts.
void TakeSize(std::string_view value, RenderOptions& o)
{
    o.size = Edge("--size", value);
}

void TakeWidth(std::string_view value, RenderOptions& o)
{
    o.width = Edge("--width", value);
}

void TakeHeight(std::string_view value, RenderOptions& o)
{
    o.height = Edge("--height", value);
}

// A rectangle needs both of its edges, and the square's edge is then not
// given as well.
void CheckEdges(const RenderOptions& o)
{
    // True when exactly one edge is given. Past this test width and height are both set or both
    // absent, so the tests below look at width alone.
    if (o.width.has_value() != o.height.has_value())
        throw UsageError{
            std::string(o.width ? "--width needs --height" : "--height needs --width") +
            "; give both for a rectangle, or --size for a square"};
    if (o.width && o.size)
        throw UsageError{"--size and --width/--height both give the picture's size; give --size "
                         "for a square or --width and --height for a rectangle"};
    if (o.width && o.deep)
        throw UsageError{
            "--deep draws square pictures only; give --size, not --width and --height"};
}

// Remembers that the option was given as well as its value, so that TakeFiles can refuse even an
// explicit 24 for a PNG.
void TakeBits(std::string_view value, RenderOptions& o)
{
    const auto n = ParseInt(value);
    if (!n || (*n != 24 && *n != 32))
        throw UsageError{"--bits must be 24 or 32, not " + Quoted(value)};
    o.bits = (std::uint16_t)*n;
    o.bitsGiven = true;
}

// Accepts either name in any letter case. Only the wish is stored here; OutputFormat settles it
// against the output name once that is known.
void TakeFormat(std::string_view value, RenderOptions& o)
{
    if (AsciiEqualFold(value, "bmp"))
        o.formatGiven = PictureFormat::Bmp;
    else if (AsciiEqualFold(value, "png"))
        o.formatGiven = PictureFormat::Png;
    else
        throw UsageError{"--format must be bmp or png, not " + Quoted(value)};
}

void TakeView(std::string_view value, RenderOptions& o)
{
    // Clears both forms first, so a later --view replaces an earlier one whichever form each had,
    // and at most one of viewText and viewFile is set.
    o.viewText.reset();
    o.viewFile.clear();
    if (!value.empty() && value[0] == '@') {
        // An empty viewFile means that no file was given, so a bare @ must be refused here or the
        // option would vanish unnoticed.
        if (value.size() == 1)
            throw UsageError{"--view @ needs a file name, or - for standard input"};
        o.viewFile = value.substr(1);
        return;
    }
    o.viewText = std::string(value);
}

// The view text of the exact mode, read once the mode is known.
void ReadView(RenderOptions& o)
{
    // Needs viewText to be set, which ReadDeferred checks before calling.
    PositionTextResult r = ParsePositionText(*o.viewText);
    if (!r.record)
        throw UsageError{"--view: " + r.error};
    o.view = *r.record;
}

// Kept as text because --deep may still follow on the command line, and it decides whether the
// numbers are read as doubles or as exact decimals. TakeHalfWidth and TakeIterations wait for the
// same reason.
void TakeCenter(std::string_view value, RenderOptions& o)
{
    o.centerText = std::string(value);
}

void TakeHalfWidth(std::string_view value, RenderOptions& o)
{
    o.halfWidthText = std::string(value);
}

void TakeIterations(std::string_view value, RenderOptions& o)
{
    o.iterationsText = std::string(value);
}

void ReadCenter(std::string_view value, RenderOptions& o)
{
    // Splits at the first comma: "-0.75,0.1" gives -0.75 and 0.1. Without a comma both halves stay
    // empty and one message covers every failure.
    const std::size_t comma = value.find(',');
    const std::optional<double> re =
        comma == std::string_view::npos ? std::nullopt : ParseFinite(value.substr(0, comma));
    const std::optional<double> im =
        comma == std::string_view::npos ? std::nullopt : ParseFinite(value.substr(comma + 1));
    if (!re || !im)
        throw UsageError{"--center must be two finite numbers RE,IM, not " + Quoted(value)};
    o.centerRe = *re;
    o.centerIm = *im;
}

void ReadHalfWidth(std::string_view value, RenderOptions& o)
{
    const NumberResult n = ParsePositionNumber(value);
    // Unlike ParseFinite this refuses TooSmall, since a half-width that rounds to zero would leave
    // a region without extent.
    if (n.status != NumberRead::Ok || !std::isfinite(n.value) || !(n.value > 0.0))
        throw UsageError{"--half-width must be a finite number above 0, not " + Quoted(value)};
    o.halfWidth = n.value;
}

void ReadIterations(std::string_view value, RenderOptions& o)
{
    const auto n = ParseInt(value);
    if (!n || *n < 1 || *n > kMaxIterations)
        throw UsageError{"--iterations must be a whole number from 1 to 32767, not " +
                         Quoted(value)};
    o.iterations = *n;
}

// The region's texts by Deep Zoom's rules, checked for a picture of half
// size 1 (the size changes only the bits kept, never whether they read).
void ReadDeepRegion(RenderOptions& o)
{
    if (o.viewText) {
        // The parsed spot is dropped; this only brings errors out early as usage errors.
        // DeepRegion parses the same text again once the picture's half size is known.
        const DeepTextResult r = ParseDeepPositionText(*o.viewText, 1);
        if (!r.spot)
            throw UsageError{"--view: " + r.error};
    }
    if (o.centerText) {
        const std::string& v = *o.centerText;
        const std::size_t comma = v.find(',');
        // The centre parser wants a scale, and the full view's stands in for it here. The real
        // half-width is used in DeepRegion.
        const BigFloat two = FullDeepPosition().scale;
        if (comma == std::string::npos ||
            !ParseDeepCenter("", std::string_view(v).substr(0, comma), two, 1).value ||
            !ParseDeepCenter("", std::string_view(v).substr(comma + 1), two, 1).value)
            throw UsageError{"--center must be two decimal numbers RE,IM within 1.8e19, not " +
                             Quoted(v)};
    }
    if (o.halfWidthText) {
        const DeepNumberResult r = ParseDeepScale("--half-width", *o.halfWidthText);
        if (!r.value)
            throw UsageError{r.error};
    }
    if (o.iterationsText) {
        const std::optional<std::int64_t> n = ParseDeepIterations(*o.iterationsText);
        if (!n || *n < 1)
            throw UsageError{"--iterations must be a whole number from 1 to " +
                             std::to_string(kDeepTextMaxIterations) + " with --deep, not " +
                             Quoted(*o.iterationsText)};
        // Stored at once, unlike the region's numbers, because the limit doesn't depend on the
        // picture's size.
        o.deepIterations = *n;
    }
}

// The deferred texts, read by the rules of the mode.
void ReadDeferred(RenderOptions& o)
{
    if (o.deep) {
        // In this mode view, centerRe, centerIm, halfWidth and iterations stay unset; DeepRegion
        // works from the texts instead.
        ReadDeepRegion(o);
        return;
    }
    if (o.viewText)
        ReadView(o);
    if (o.centerText)
        ReadCenter(*o.centerText, o);
    if (o.halfWidthText)
        ReadHalfWidth(*o.halfWidthText, o);
    if (o.iterationsText)
        ReadIterations(*o.iterationsText, o);
}

// #RRGGBB or RRGGBB: the colour as drawn, its unused high byte zero.
COLORREF OptionColor(std::string_view name, std::string_view value)
{
    std::string text(value);
    // Brings both spellings to one form, so "ff8000" and "#ff8000" both become seven characters. A
    // short "fff" becomes "#fff" and fails the length test below.
    if (text.empty() || text[0] != '#')
        text.insert(text.begin(), '#');
    const std::optional<COLORREF> c = text.size() == 7 ? ParsePositionColor(text) : std::nullopt;
    if (!c)
        throw UsageError{std::string(name) + " must be a color #RRGGBB or RRGGBB, not " +
                         Quoted(value)};
    return *c;
}

void TakeInColor(std::string_view value, RenderOptions& o)
{
    o.inColor = OptionColor("--in-color", value);
}

void TakeOutColor(std::string_view value, RenderOptions& o)
{
    o.outColor = OptionColor("--out-color", value);
}

void TakeColoring(std::string_view value, RenderOptions& o)
{
    o.coloring = ColoringFromName(value);
    if (!o.coloring) {
        std::string names;
        // Builds the list from kColorings, so the message follows the table when a mode is added.
        for (const ColoringInfo& info : kColorings)
            names += (names.empty() ? "" : ", ") + std::string(info.name);
        throw UsageError{"--coloring must be one of " + names + ", not " + Quoted(value)};
    }
}

// One option that takes a value: its exact spelling and the function that checks and stores the
// value.
struct ValueOption {
    const char* name;
    void (*take)(std::string_view value, RenderOptions& o);
};

// TakeValueOption searches this table by full name, so abbreviations aren't matched. A new option
// with a value needs a Take function and a row here; options without a value are handled in
// ParseArguments.
constexpr ValueOption kValueOptions[] = {{"--size", TakeSize},
                                         {"--bits", TakeBits},
                                         {"--format", TakeFormat},
                                         {"--view", TakeView},
                                         {"--center", TakeCenter},
                                         {"--half-width", TakeHalfWidth},
                                         {"--iterations", TakeIterations},
                                         {"--in-color", TakeInColor},
                                         {"--out-color", TakeOutColor},
                                         {"--width", TakeWidth},
                                         {"--height", TakeHeight},
                                         {"--coloring", TakeColoring}};

// Takes the option `arg` (argv[i]) that has a value: the value after '='
// or else the next argument (then `i` moves on to it).
void TakeValueOption(std::string_view arg, int& i, int argc, char* argv[], RenderOptions& o)
{
    std::string_view name = arg, value;
    bool hasValue = false;
    // Splits at the first equals sign only, so the value may contain more of them: "--size=512"
    // gives 512, and "--view=a=b" gives "a=b".
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        hasValue = true;
    }
    for (const ValueOption& option : kValueOptions) {
        if (name != option.name)
            continue;
        // An empty value after the equals sign still counts as given and goes to the option's own
        // check; only a missing sign makes the next argument the value.
        if (!hasValue) {
            if (i + 1 >= argc)
                throw UsageError{"option '" + std::string(name) + "' needs a value"};
            // Advances the caller's loop index so that the value isn't read again as an argument.
            // It is taken even when it starts with a dash, which lets "--center -0.75,0.1" work.
            value = argv[++i];
        }
        option.take(value, o);
        return;
    }
    throw UsageError{"unknown option '" + std::string(arg) + "'"};
}

// Standard output, a pipe or a device: written in place, BMP unless
// --format says otherwise.
bool IsStreamTarget(const std::string& out)
{
    if (out == "-" || out == "/dev/stdout")
        return true;
    struct stat st {};
    // A file that doesn't exist yet makes stat fail and so isn't a stream; neither is a regular
    // file.
    return stat(out.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}

// The format OUT gets: from its suffix, which --format must not
// contradict, else from --format, else BMP for a stream.
PictureFormat OutputFormat(const RenderOptions& o)
{
    const bool png = IsPngPath(o.out), bmp = EndsWithFold(o.out, ".bmp");
    // Read only in the mismatch message below, where formatGiven is set, so the bmp it yields for
    // an absent option is never shown.
    const char* formatName = o.formatGiven == PictureFormat::Png ? "png" : "bmp";
    if (png || bmp) {
        const PictureFormat named = png ? PictureFormat::Png : PictureFormat::Bmp;
        // A recognised suffix decides the format; --format may repeat it but not contradict it.
        if (o.formatGiven && *o.formatGiven != named)
            throw UsageError{"--format " + std::string(formatName) + " does not match the name " +
                             Quoted(o.out) + "; name it ." + formatName + " or leave --format out"};
        return named;
    }
    if (o.formatGiven)
        return *o.formatGiven;
    if (IsStreamTarget(o.out))
        return PictureFormat::Bmp;
    // Reached when neither the suffix, --format nor the kind of target settles the format.
    throw UsageError{"the output file " + Quoted(o.out) +
                     " ends in neither .bmp nor .png; name it so, or give --format bmp or "
                     "--format png"};
}

// The region's places that the command line names, in a fixed order.
std::vector<std::string> RegionSources(const RenderOptions& o)
{
    // Holds descriptions for a message, one for each source. --center and --half-width describe
    // one region together, so giving both still counts as a single source.
    std::vector<std::string> sources;
    if (!o.spot.empty())
        sources.push_back("the spot file " + Quoted(o.spot));
    if (o.viewText || !o.viewFile.empty())
        sources.emplace_back("--view");
    if (o.centerText || o.halfWidthText)
        sources.emplace_back(o.centerText && o.halfWidthText ? "--center and --half-width"
                             : o.centerText                  ? "--center"
                                                             : "--half-width");
    return sources;
}

// The files named after the options: [SPOT] OUT, and what OUT gets.
void TakeFiles(const std::vector<std::string>& positional, RenderOptions& o)
{
    if (positional.empty())
        throw UsageError{"no output file given"};
    if (positional.size() > 2)
        throw UsageError{"too many arguments"};
    // The last name is the output, so a lone argument is OUT and a spot can only come first.
    o.out = positional.back();
    if (positional.size() == 2)
        o.spot = positional.front();
    // A spot named last, alone or after the BMP's name, would be replaced
    // by the picture.
    if (EndsWithFold(o.out, ".spt"))
        throw UsageError{"the output file '" + o.out +
                         "' has the extension of a spot file; the spot comes first, OUT.bmp last"};
    // Must follow the assignment of o.out, whose suffix it examines, and precede the --bits check,
    // which depends on the result.
    o.format = OutputFormat(o);
    // The dash becomes a path that can be opened, while o.out keeps the user's spelling for
    // messages.
    o.target = o.out == "-" ? "/dev/stdout" : o.out;
    if (o.bitsGiven && o.format == PictureFormat::Png)
        throw UsageError{"--bits applies to a BMP file only, not to the PNG file '" + o.out + "'"};
    const std::vector<std::string> sources = RegionSources(o);
    // All three sources may be present; naming the first two is enough for the message. The
    // functions that pick the region later rely on there being at most one.
    if (sources.size() > 1)
        throw UsageError{"the region is given twice, by " + sources[0] + " and by " + sources[1] +
                         "; give only one of a spot file, --view and --center/--half-width"};
}

// The bytes of the standard input, to its end.
std::string ReadStandardInput(std::size_t limit)
{
    std::string text;
    char buf[4096];
    // Stops once the text has passed the limit instead of reading an endless input. The result may
    // exceed the limit by up to one buffer, which is how the caller recognises that it is too
    // long.
    while (text.size() <= limit) {
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        // A signal interrupted the read before any data arrived, so it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileError("standard input", errno);
        if (n == 0)
            break;
        text.append(buf, (std::size_t)n);
    }
    return text;
}

// The text of the view file `file` ("-": the standard input), and the name
// its messages give it.
std::string ReadViewText(const std::string& file, std::string& name)
{
    // Set before reading, so the caller has the name ready for its messages about the text's
    // contents.
    name = file == "-" ? "standard input" : file;
    std::string text;
    if (file == "-") {
        text = ReadStandardInput(kMaxViewFileBytes);
    } else {
        // Asks for one byte more than allowed, so a file of exactly 1 MiB passes and a longer one
        // fails the test below.
        const std::vector<std::uint8_t> bytes = ReadFilePrefix(file, kMaxViewFileBytes + 1);
        text.assign(bytes.begin(), bytes.end());
    }
    if (text.size() > kMaxViewFileBytes)
        throw std::runtime_error(name + ": longer than 1 MiB, too long for a position text");
    return text;
}

// The record of the view text in `file`.
SpotRecord ReadViewFile(const std::string& file)
{
    std::string name;
    // The reading call also fills name, which the error message then uses.
    const PositionTextResult r = ParsePositionText(ReadViewText(file, name));
    if (!r.record)
        throw std::runtime_error(name + ": " + r.error);
    return *r.record;
}

// The deep spot of the text in `file` for a picture of half size `h`.
DeepSpot ReadDeepText(const std::string& file, std::int32_t h)
{
    std::string name;
    // The half size reaches the parser because it decides how many bits the numbers keep.
    const DeepTextResult r = ParseDeepPositionText(ReadViewText(file, name), h);
    if (!r.spot)
        throw std::runtime_error(name + ": " + r.error);
    return *r.spot;
}

// The record of spot file `file`: a text spot's doubles, or 40 bytes.
SpotRecord ReadAnySpotFile(const std::string& file)
{
    // The path alone decides the kind; the contents aren't probed.
    if (IsTextSpotPath(file))
        return ReadViewFile(file);
    const std::optional<SpotRecord> spot = ReadSpotFile(file);
    if (!spot)
        throw std::runtime_error(file + ": " + kInvalidSpotFileText);
    return *spot;
}

// The coloring line of a text spot named as the spot file.
std::optional<ColoringMode> TextSpotColoring(const RenderOptions& o)
{
    // Yields a mode only for a text spot given as the spot file. Binary spots and --view texts
    // return nothing here, so the callers fall back to the stored mode.
    if (o.spot.empty() || !IsTextSpotPath(o.spot))
        return std::nullopt;
    std::string name;
    // Opens the spot a second time, apart from the reading of its region, since the coloring isn't
    // part of SpotRecord.
    return ParsePositionColoring(ReadViewText(o.spot, name));
}

// The deep spot of the region `o` names for half size `h`, the stored
// values in `state` standing in for what it does not name.
DeepSpot DeepRegion(const RenderOptions& o, const RenderState& state, std::int32_t h)
{
    // Begins as the full view with the stored limit and colours. A file or view text replaces this
    // as a whole; --center and --half-width change only the position.
    DeepSpot spot{FullDeepPosition(), state.m_maxIter, state.m_inColor, state.m_outColor};
    if (!o.spot.empty() && IsTextSpotPath(o.spot))
        return ReadDeepText(o.spot, h);
    if (!o.spot.empty()) {
        const SpotRecord r = ReadAnySpotFile(o.spot);
        // The doubles of a 40-byte spot are converted to a deep position. Failure is reported as
        // an error of the file, as its contents are known only now.
        const std::optional<DeepPosition> p =
            DeepPositionFromDoubles(r.scale, r.centerX, r.centerY, h);
        if (!p)
            throw std::runtime_error(o.spot +
                                     ": the spot's center and half-width must be finite, the "
                                     "half-width above 0, for --deep");
        return DeepSpot{*p, r.maxIter, r.inColor, r.outColor};
    }
    // Dereferenced without a test because ReadDeepRegion has already parsed this text, and the
    // half size doesn't affect whether it reads. The unchecked parses of --half-width and --center
    // below rest on the same rule.
    if (o.viewText)
        return *ParseDeepPositionText(*o.viewText, h).spot;
    if (!o.viewFile.empty())
        return ReadDeepText(o.viewFile, h);
    // The scale must be set before the centre, because ParseDeepCenter takes it as an argument.
    if (o.halfWidthText)
        spot.view.scale = *ParseDeepScale("", *o.halfWidthText).value;
    if (o.centerText) {
        const std::string& v = *o.centerText;
        const std::size_t comma = v.find(',');
        spot.view.centerX = *ParseDeepCenter("", v.substr(0, comma), spot.view.scale, h).value;
        spot.view.centerY = *ParseDeepCenter("", v.substr(comma + 1), spot.view.scale, h).value;
    } else {
        // With no --center the zero is parsed afresh for the scale just set, rather than keeping
        // the full view's centre. Both coordinates are zero, so one parse serves for both.
        spot.view.centerX = *ParseDeepCenter("", "0", spot.view.scale, h).value;
        spot.view.centerY = spot.view.centerX;
    }
    return spot;
}

}  // namespace

// Returns the checked options, or nullopt after setting request for --help or --version. Those two
// end the scan at once, so later arguments aren't looked at, though a bad option before them has
// already thrown. In the other cases request is left as the caller set it.
std::optional<RenderOptions> ParseArguments(int argc, char* argv[], Request& request)
{
    RenderOptions o;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone dash is shorter than two characters and so counts as a file name, meaning
        // standard output. After "--" even names that start with a dash are files.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            request = Request::Help;
            return std::nullopt;
        }
        if (arg == "--version") {
            request = Request::Version;
            return std::nullopt;
        }
        if (arg == "--quiet") {
            o.quiet = true;
            continue;
        }
        if (arg == "--deep") {
            o.deep = true;
            continue;
        }
        TakeValueOption(arg, i, argc, argv, o);
    }
    // These checks wait for the end of the loop because they compare options that may come in any
    // order. ReadDeferred in particular needs the final value of o.deep.
    CheckEdges(o);
    ReadDeferred(o);
    TakeFiles(positional, o);
    return o;
}

// Builds the state for the plain renderer in layers, each over the one before: the stored
// settings, the region's source, then the single options. Reading a spot or view file may throw.
RenderState StateToDraw(const RenderOptions& o)
{
    RenderState state;
    LoadSettings(state);  // colours, limit and the default size
    if (!o.spot.empty()) {
        ApplySpotRecord(state, ReadAnySpotFile(o.spot));
    } else if (o.view || !o.viewFile.empty()) {
        // An inline view was parsed in ReadView; a view file is opened only now.
        ApplySpotRecord(state, o.view ? *o.view : ReadViewFile(o.viewFile));
    } else {
        // Each number falls back on its own, so --half-width alone keeps the centre already in the
        // state.
        state.m_centerX = o.centerRe.value_or(state.m_centerX);
        state.m_centerY = o.centerIm.value_or(state.m_centerY);
        state.m_scale = o.halfWidth.value_or(state.m_scale);
    }
    // Applied after the spot or view, so that an explicit option wins over the values the record
    // brought along.
    state.m_maxIter = o.iterations.value_or(state.m_maxIter);
    state.m_inColor = o.inColor.value_or(state.m_inColor);
    state.m_outColor = o.outColor.value_or(state.m_outColor);
    // The option comes first, then a text spot's coloring line, then the stored mode. The inner
    // argument is evaluated in any case, so a text spot is read again even when --coloring is
    // given.
    state.m_coloring = o.coloring.value_or(TextSpotColoring(o).value_or(state.m_coloring));
    state.m_size = o.size.value_or(state.m_size);
    // Integer division: an edge of 513 gives a half size of 256.
    state.m_halfSize = state.m_size / 2;
    // Called last, once the limit and colours have their final values.
    UpdateColorSteps(state);
    return state;
}

// The --deep counterpart of StateToDraw: returns the spot and hands back the coloring and the edge
// length through mode and size. The region's numbers stay in DeepSpot and don't pass through the
// doubles of RenderState.
DeepSpot DeepSpotToDraw(const RenderOptions& o, ColoringMode& mode, std::int32_t& size)
{
    RenderState state;
    LoadSettings(state);
    // Settled before the region is read, since half of it goes to DeepRegion for the precision of
    // the numbers.
    size = o.size.value_or(state.m_size);
    mode = o.coloring.value_or(TextSpotColoring(o).value_or(state.m_coloring));
    DeepSpot spot = DeepRegion(o, state, size / 2);
    // Takes deepIterations, the field ReadDeepRegion fills; without the option the spot's own
    // limit stands.
    spot.maxIter = o.deepIterations.value_or(spot.maxIter);
    spot.inColor = o.inColor.value_or(spot.inColor);
    spot.outColor = o.outColor.value_or(spot.outColor);
    return spot;
}
