// SPDX-License-Identifier: GPL-3.0-or-later
// setscape-render: the viewer's picture of a spot, of a position text, of a
// region given by its centre and half-width, or of the full view, with the
// stored colours and iteration limit unless the command line gives others,
// written as a BMP or PNG file of 16 to 16384 pixels each way. The
// picture is rendered in bands of rows in the file's order of rows (BMP
// bottom up, PNG top down) and each band written as soon as it is done, so
// memory stays small whatever the size. A PNG is indexed colour when the
// view's colour table has at most 256 colours; its bands are compressed on
// all cores between the draws. On a terminal, standard error shows the
// progress.
#include "ProgressBar.h"
#include "RenderCommandLine.h"
#include "deep/DeepRender.h"
#include "engine/DeepPicture.h"
#include "engine/Grid.h"
#include "engine/SpotRecord.h"
#include "output/BmpFile.h"
#include "output/ClipboardSize.h"
#include "output/FileError.h"
#include "output/PngFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kProgram = "setscape-render";
// Pixels of one band: 4 MiB pixels, 16 MiB of memory.
constexpr std::int64_t kBandPixels = 4 << 20;
// A deep band: 1 MiB pixels, 44 MiB while it is drawn.
constexpr std::int64_t kDeepBandPixels = 1 << 20;
// A PNG's pHYs: the dots per metre of a picture copied at this density.
constexpr std::int32_t kPngDotsPerInch = 96;
// Above this limit the colour table is not built and a PNG is RGB.
constexpr std::int32_t kMaxTableLimit = 1 << 20;

// The colour of every escape count 0..limit of `request` in its colouring
// mode, as the render stores them: every colour its pixels can have. Empty
// for a limit above kMaxTableLimit, and for Smooth, whose colours are not a
// function of the count.
std::vector<std::uint32_t> ColourTable(const GridRequest& request)
{
    const std::int32_t limit = std::max(request.maxIter, 0);
    std::vector<std::uint32_t> table;
    if (limit > kMaxTableLimit || !ColorsByCountOnly(request.coloring))
        return table;
    table.reserve((std::size_t)limit + 1);
    for (COLORREF c :
         CountColorTable(request.coloring, request.maxIter, request.inColor, request.outColor))
        table.push_back(StoredPixel(c, PixelLayout::Argb32));
    return table;
}

// The output file of `o`, the picture of `request`: PNG when the command
// line chose it, indexed when the colour table allows it, otherwise BMP at
// the chosen depth.
class PictureFile {
public:
    PictureFile(const RenderOptions& o, const GridRequest& request)
    {
        const std::int32_t width = GridWidth(request), height = GridHeight(request);
        if (o.format == PictureFormat::Png) {
            const auto dotsPerMeter = [](std::int32_t n) {
                return DotsPerMeterFor(n, PhysicalSizeTenthsMm(n, kPngDotsPerInch));
            };
            const std::vector<std::uint32_t> table = ColourTable(request);
            m_png.emplace(
                o.target, width, height, dotsPerMeter(width), dotsPerMeter(height),
                PaletteOf(table.data(), table.size()).value_or(std::vector<std::uint32_t>{}));
        } else {
            m_bmp.emplace(o.target, width, height, o.bits);
        }
    }
    bool BottomUp() const { return m_bmp.has_value(); }
    // `count` rows of `width` pixels from `band`, in the file's order.
    void WriteBand(const std::uint32_t* band, std::int32_t width, std::int32_t count)
    {
        if (m_png) {
            m_png->WriteRows(band, width, count);
            return;
        }
        for (std::int32_t i = count - 1; i >= 0; --i)
            m_bmp->WriteRow(band + (std::size_t)i * (std::size_t)width);
    }
    void Commit() { m_bmp ? m_bmp->Commit() : m_png->Commit(); }

private:
    std::optional<BmpStreamWriter> m_bmp;
    std::optional<PngStreamWriter> m_png;
};

// A --deep picture: drawn band by band over one reference orbit, each band
// written as it is done, in the file's order. A deep pixel takes 40 bytes
// while its band is drawn, so the bands are smaller than the exact ones.
void RenderDeep(const RenderOptions& o)
{
    ColoringMode mode = ColoringMode::Linear;
    std::int32_t n = 0;
    const DeepSpot spot = DeepSpotToDraw(o, mode, n);
    // The request that gives the file its size and a PNG its colour table.
    GridRequest request;
    request.size = n;
    request.maxIter = (std::int32_t)std::clamp<std::int64_t>(spot.maxIter, 0, kDeepMaxIterations);
    request.inColor = spot.inColor;
    request.outColor = spot.outColor;
    request.coloring = mode;
    PictureFile file(o, request);
    std::string error;
    DeepBands bands;
    bands.reference = DeepSpotReference(spot, n, &error);
    if (!bands.reference)
        throw std::runtime_error(error);
    const auto bandRows = (std::int32_t)std::clamp<std::int64_t>(kDeepBandPixels / n, 1, n);
    std::vector<std::uint32_t> band((std::size_t)bandRows * (std::size_t)n);
    std::atomic<std::int32_t> rowsBefore{0}, rowsInBand{0};
    bands.rowsDone = &rowsInBand;
    std::optional<ProgressBar> bar;
    if (!o.quiet && isatty(STDERR_FILENO))
        bar.emplace(stderr, n, [&] { return rowsBefore.load() + rowsInBand.load(); });
    for (std::int32_t done = 0; done < n;) {
        const std::int32_t count = std::min(bandRows, n - done);
        const std::int32_t first = file.BottomUp() ? n - done - count : done;
        if (!DrawDeepSpot(spot, mode, n, {band.data(), n, PixelLayout::Argb32, first, count},
                          &error, bands))
            throw std::runtime_error(error);
        file.WriteBand(band.data(), n, count);
        rowsInBand = 0;
        rowsBefore += count;
        done += count;
    }
    file.Commit();
    if (bar)
        bar->Finish();
}

void Render(const RenderOptions& o)
{
    if (o.deep) {
        RenderDeep(o);
        return;
    }
    const RenderState state = StateToDraw(o);
    const GridRequest request =
        o.width && o.height ? GridRequestFrom(state, *o.width, *o.height) : GridRequestFrom(state);
    const std::int32_t width = GridWidth(request), height = GridHeight(request);

    PictureFile file(o, request);
    const auto bandRows = (std::int32_t)std::clamp<std::int64_t>(kBandPixels / width, 1, height);
    std::vector<std::uint32_t> band((std::size_t)bandRows * (std::size_t)width);
    // Rows of the bands before the current one, and of the current one so
    // far, as the progress bar reads them.
    std::atomic<std::int32_t> rowsBefore{0}, rowsInBand{0};
    std::optional<ProgressBar> bar;
    if (!o.quiet && isatty(STDERR_FILENO))
        bar.emplace(stderr, height, [&] { return rowsBefore.load() + rowsInBand.load(); });
    GridOptions options;
    options.rowsDone = &rowsInBand;
    // BMP rows run bottom-up: bands from the bottom of the picture, each
    // written from its last row to its first. PNG rows run top-down.
    for (std::int32_t done = 0; done < height;) {
        const std::int32_t count = std::min(bandRows, height - done);
        const std::int32_t first = file.BottomUp() ? height - done - count : done;
        const GridOutput out{band.data(), width, PixelLayout::Argb32, first, count};
        RenderGrid(request, out, options);
        file.WriteBand(band.data(), width, count);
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
    std::optional<RenderOptions> options;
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
        std::fputs(kRenderUsage, stdout);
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
