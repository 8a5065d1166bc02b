// SPDX-License-Identifier: GPL-3.0-or-later
// png_bench: the PNG writer on a view drawn the way setscape-render draws
// it, in bands of 4 Mi pixels. Each run renders the view once per file and
// writes it as indexed colour (the view's palette) and as RGB, in turn; the
// medians of the writes and the sizes are printed with their ratios. With
// the colour table over 256 colours only the RGB file is written.
//
// png_bench [SIZE [RUNS [FOLDER]]]   (default 16384, 5, the system's temporary folder)
//
// The view is the viewer's stored one (setscape-render without a spot):
// run it with XDG_CONFIG_HOME at an empty folder for the defaults.

#include "engine/Grid.h"
#include "engine/SettingsStore.h"
#include "output/PngFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Written {
    double renderSeconds = 0;  // drawing the bands
    double writeSeconds = 0;   // the writer's share: filter, deflate, file
    std::uintmax_t bytes = 0;
};

// The picture of `request` into `path` through the writer, band by band.
Written WritePng(const GridRequest& request, const std::filesystem::path& path,
                 const std::vector<std::uint32_t>& palette)
{
    const std::int32_t n = request.size;
    const auto bandRows = (std::int32_t)std::clamp<std::int64_t>((4 << 20) / n, 1, n);
    std::vector<std::uint32_t> band((std::size_t)bandRows * (std::size_t)n);
    Written w;
    double t = Now();
    PngStreamWriter file(path, n, n, 3781, 3781, palette);
    w.writeSeconds += Now() - t;
    for (std::int32_t done = 0; done < n;) {
        const std::int32_t count = std::min(bandRows, n - done);
        t = Now();
        RenderGrid(request, {band.data(), n, PixelLayout::Argb32, done, count});
        const double drawn = Now();
        w.renderSeconds += drawn - t;
        file.WriteRows(band.data(), n, count);
        w.writeSeconds += Now() - drawn;
        done += count;
    }
    t = Now();
    file.Commit();
    w.writeSeconds += Now() - t;
    w.bytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    return w;
}

}  // namespace

int main(int argc, char* argv[])
{
    const int size = argc > 1 ? std::atoi(argv[1]) : 16384;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::filesystem::path folder =
        argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::temp_directory_path();
    RenderState state;
    LoadSettings(state);
    state.m_size = std::clamp(size, 16, 16384);
    state.m_halfSize = state.m_size / 2;
    const GridRequest request = GridRequestFrom(state);
    std::vector<std::uint32_t> table;
    for (std::int32_t k = 0; k <= std::max(request.maxIter, 0); ++k)
        table.push_back(
            StoredPixel(ShadeForCount(k, request.steps, request.outColor), PixelLayout::Argb32));
    const std::vector<std::uint32_t> palette =
        PaletteOf(table.data(), table.size()).value_or(std::vector<std::uint32_t>{});

    std::printf("png_bench: the stored view at %d pixels, limit %d, %zu colours in its table, "
                "%d runs each, alternating\n",
                request.size, request.maxIter, palette.size(), runs);
    std::vector<double> indexedTimes, rgbTimes, renderTimes;
    std::uintmax_t indexedBytes = 0, rgbBytes = 0;
    for (int i = 0; i < runs; ++i) {
        if (!palette.empty()) {
            const Written w = WritePng(request, folder / "png_bench_indexed.png", palette);
            indexedTimes.push_back(w.writeSeconds);
            renderTimes.push_back(w.renderSeconds);
            indexedBytes = w.bytes;
        }
        const Written w = WritePng(request, folder / "png_bench_rgb.png", {});
        rgbTimes.push_back(w.writeSeconds);
        renderTimes.push_back(w.renderSeconds);
        rgbBytes = w.bytes;
    }
    std::printf("drawing the bands:     median %.3f s a picture\n", Median(renderTimes));
    std::printf("RGB PNG:               median %.3f s writing, %ju bytes\n", Median(rgbTimes),
                rgbBytes);
    if (palette.empty()) {
        std::printf("indexed PNG:           not possible, the table has more than 256 colours\n");
        return 0;
    }
    std::printf("indexed PNG:           median %.3f s writing, %ju bytes\n", Median(indexedTimes),
                indexedBytes);
    std::printf("indexed / RGB:         %.2f of the time, %.1f %% of the size\n",
                Median(indexedTimes) / Median(rgbTimes),
                100.0 * (double)indexedBytes / (double)rgbBytes);
    return 0;
}
