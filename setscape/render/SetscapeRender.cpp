// SPDX-License-Identifier: GPL-3.0-or-later
// setscape-render: the viewer's picture of a spot, or of the full view with
// the stored colours and iteration limit, written as a BMP or PNG file of
// any size from 16 to 16384 pixels. The picture is rendered in bands of rows
// in the file's order of rows (BMP bottom up, PNG top down) and each band
// written as soon as it is done, so memory stays small whatever the size. A
// PNG is indexed colour when the view's colour table has at most 256
// colours; its bands are compressed on all cores between the draws.
// On a terminal, standard error shows the progress.
#include "ProgressBar.h"
#include "common/Ascii.h"
#include "engine/Grid.h"
#include "engine/SettingsStore.h"
#include "engine/SpotRecord.h"
#include "output/BmpFile.h"
#include "output/ClipboardSize.h"
#include "output/FileError.h"
#include "output/PngFile.h"
#include "output/SpotFile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kProgram = "setscape-render";
constexpr std::int32_t kMinSize = 16;
constexpr std::int32_t kMaxSize = 16384;
// Pixels of one band: 4 MiB pixels, 16 MiB of memory.
constexpr std::int64_t kBandPixels = 4 << 20;
// A PNG's pHYs: the dots per metre of a picture copied at this density.
constexpr std::int32_t kPngDotsPerInch = 96;
// Above this limit the colour table is not built and a PNG is RGB.
constexpr std::int32_t kMaxTableLimit = 1 << 20;

constexpr const char* kUsage =
    "Usage: setscape-render [options] [SPOT.spt] OUT.bmp\n"
    "Render a Setscape spot, or the full view when no spot is given, into a BMP file,\n"
    "or into a PNG file when OUT ends in .png.\n"
    "\n"
    "Without a spot the full view is drawn with the stored In Color, Out Color and\n"
    "Max Iterations of the viewer's settings.\n"
    "\n"
    "Options:\n"
    "  --size N      edge of the picture in pixels, 16..16384\n"
    "                (default: the stored Window Size)\n"
    "  --bits 24|32  bits per pixel of the BMP file (default: 24; not for a PNG)\n"
    "  --quiet       show no progress (it is shown only when standard error is a\n"
    "                terminal)\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n";

struct Options {
    std::optional<std::int32_t> size;
    std::uint16_t bits = 24;
    bool quiet = false;
    bool bitsGiven = false;
    std::string spot;  // empty: the full view
    std::string out;
};

struct UsageError {
    std::string text;
};

std::optional<std::int32_t> ParseInt(std::string_view text)
{
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

bool HasSpotExtension(std::string_view path)
{
    return EndsWithFold(path, ".spt");
}

// What the command line asks for besides a picture.
enum class Request { Render, Help, Version };

// Takes the option `arg` (argv[i]) that has a value, --size or --bits: the
// value after '=' or else the next argument (then `i` moves on to it).
void TakeValueOption(std::string_view arg, int& i, int argc, char* argv[], Options& o)
{
    std::string_view name = arg, value;
    bool hasValue = false;
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        hasValue = true;
    }
    if (name != "--size" && name != "--bits")
        throw UsageError{"unknown option '" + std::string(arg) + "'"};
    if (!hasValue) {
        if (i + 1 >= argc)
            throw UsageError{"option '" + std::string(name) + "' needs a value"};
        value = argv[++i];
    }
    const auto n = ParseInt(value);
    if (name == "--size") {
        if (!n || *n < kMinSize || *n > kMaxSize)
            throw UsageError{"--size must be a whole number from 16 to 16384, not '" +
                             std::string(value) + "'"};
        o.size = *n;
    } else {
        if (!n || (*n != 24 && *n != 32))
            throw UsageError{"--bits must be 24 or 32, not '" + std::string(value) + "'"};
        o.bits = (std::uint16_t)*n;
        o.bitsGiven = true;
    }
}

// The files named after the options: [SPOT] OUT.
void TakeFiles(const std::vector<std::string>& positional, Options& o)
{
    if (positional.empty())
        throw UsageError{"no output file given"};
    if (positional.size() > 2)
        throw UsageError{"too many arguments"};
    o.out = positional.back();
    if (positional.size() == 2)
        o.spot = positional.front();
    // A spot named last, alone or after the BMP's name, would be replaced
    // by the picture.
    if (HasSpotExtension(o.out))
        throw UsageError{"the output file '" + o.out +
                         "' has the extension of a spot file; the spot comes first, OUT.bmp last"};
    if (o.bitsGiven && IsPngPath(o.out))
        throw UsageError{"--bits applies to a BMP file only, not to the PNG file '" + o.out + "'"};
}

// Returns nullopt when --help or --version was asked for (`request` says which).
std::optional<Options> ParseArguments(int argc, char* argv[], Request& request)
{
    Options o;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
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
        TakeValueOption(arg, i, argc, argv, o);
    }
    TakeFiles(positional, o);
    return o;
}

// The colour of every escape count 0..limit of `request`, as the render
// stores them: every colour its pixels can have. Empty for a limit above
// kMaxTableLimit.
std::vector<std::uint32_t> ColourTable(const GridRequest& request)
{
    const std::int32_t limit = std::max(request.maxIter, 0);
    std::vector<std::uint32_t> table;
    if (limit > kMaxTableLimit)
        return table;
    table.reserve((std::size_t)limit + 1);
    for (std::int32_t k = 0; k <= limit; ++k)
        table.push_back(
            StoredPixel(ShadeForCount(k, request.steps, request.outColor), PixelLayout::Argb32));
    return table;
}

// The output file of `o`, the picture of `request`: PNG when OUT ends in
// .png, indexed when the colour table allows it, otherwise BMP at the
// chosen depth.
class PictureFile {
public:
    PictureFile(const Options& o, const GridRequest& request)
    {
        const std::int32_t n = request.size;
        if (IsPngPath(o.out)) {
            const std::int32_t dotsPerMeter =
                DotsPerMeterFor(n, PhysicalSizeTenthsMm(n, kPngDotsPerInch));
            const std::vector<std::uint32_t> table = ColourTable(request);
            m_png.emplace(
                o.out, n, n, dotsPerMeter, dotsPerMeter,
                PaletteOf(table.data(), table.size()).value_or(std::vector<std::uint32_t>{}));
        } else {
            m_bmp.emplace(o.out, n, n, o.bits);
        }
    }
    bool BottomUp() const { return m_bmp.has_value(); }
    // `count` rows of `n` pixels from `band`, in the file's order.
    void WriteBand(const std::uint32_t* band, std::int32_t n, std::int32_t count)
    {
        if (m_png) {
            m_png->WriteRows(band, n, count);
            return;
        }
        for (std::int32_t i = count - 1; i >= 0; --i)
            m_bmp->WriteRow(band + (std::size_t)i * (std::size_t)n);
    }
    void Commit() { m_bmp ? m_bmp->Commit() : m_png->Commit(); }

private:
    std::optional<BmpStreamWriter> m_bmp;
    std::optional<PngStreamWriter> m_png;
};

void Render(const Options& o)
{
    RenderState state;
    LoadSettings(state);  // colours, limit and the default size
    if (!o.spot.empty()) {
        const std::optional<SpotRecord> spot = ReadSpotFile(o.spot);
        if (!spot)
            throw std::runtime_error(o.spot + ": " + kInvalidSpotFileText);
        ApplySpotRecord(state, *spot);
    }
    state.m_size = o.size.value_or(state.m_size);
    state.m_halfSize = state.m_size / 2;
    const GridRequest request = GridRequestFrom(state);
    const std::int32_t n = request.size;

    PictureFile file(o, request);
    const auto bandRows = (std::int32_t)std::clamp<std::int64_t>(kBandPixels / n, 1, n);
    std::vector<std::uint32_t> band((std::size_t)bandRows * (std::size_t)n);
    // Rows of the bands before the current one, and of the current one so
    // far, as the progress bar reads them.
    std::atomic<std::int32_t> rowsBefore{0}, rowsInBand{0};
    std::optional<ProgressBar> bar;
    if (!o.quiet && isatty(STDERR_FILENO))
        bar.emplace(stderr, n, [&] { return rowsBefore.load() + rowsInBand.load(); });
    GridOptions options;
    options.rowsDone = &rowsInBand;
    // BMP rows run bottom-up: bands from the bottom of the picture, each
    // written from its last row to its first. PNG rows run top-down.
    for (std::int32_t done = 0; done < n;) {
        const std::int32_t count = std::min(bandRows, n - done);
        const std::int32_t first = file.BottomUp() ? n - done - count : done;
        const GridOutput out{band.data(), n, PixelLayout::Argb32, first, count};
        RenderGrid(request, out, options);
        file.WriteBand(band.data(), n, count);
        // In this order the sum read meanwhile is never above the truth.
        rowsInBand = 0;
        rowsBefore += count;
        done += count;
    }
    file.Commit();
    if (bar)
        bar->Finish();
}

}  // namespace

int main(int argc, char* argv[])
{
    std::optional<Options> options;
    Request request = Request::Render;
    try {
        options = ParseArguments(argc, argv, request);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                     e.text.c_str(), kProgram);
        return 2;
    }
    if (request == Request::Version) {
        std::printf("%s %s\n", kProgram, SETSCAPE_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!options) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        Render(*options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return 1;
    }
    return 0;
}
