// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeepCheck.h"

#include "MpfrOrbit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Point = std::pair<std::int32_t, std::int32_t>;

// Random pixels joined with a square patch, without duplicates and sorted by x, then y.
// randomPixels must not exceed size * size, or the drawing loop could never finish. Overlap and
// clipping make the result smaller than the sum of both parts: with size 40, no random pixels and
// edge 64, the patch runs from -12 to 51 and is cut to 0 to 39, which leaves 1600 points.
std::vector<Point> SamplePoints(const DeepCase& c, std::int32_t randomPixels, std::int32_t edge)
{
    std::set<Point> chosen;
    // A fixed seed, so runs with the same standard library judge the same pixels.
    std::mt19937_64 random(20270102);
    std::uniform_int_distribution<std::int32_t> pick(0, c.size - 1);
    while ((std::int32_t)chosen.size() < randomPixels)
        chosen.insert({pick(random), pick(random)});
    const std::int32_t h = c.size / 2;
    const std::int32_t px = h + (std::int32_t)(c.patchRe * h);
    // Rows grow downwards while the imaginary part grows upwards, hence the minus: with size 64, a
    // patchIm of 0.5 gives row 16.
    const std::int32_t py = h - (std::int32_t)(c.patchIm * h);
    for (std::int32_t y = py - edge / 2; y < py - edge / 2 + edge; ++y)
        for (std::int32_t x = px - edge / 2; x < px - edge / 2 + edge; ++x)
            if (x >= 0 && y >= 0 && x < c.size && y < c.size)
                chosen.insert({x, y});
    return {chosen.begin(), chosen.end()};
}

double Since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Reference counts of every point at `bits`, on `threads` threads.
std::vector<std::int64_t> ReferenceCounts(const DeepView& view, std::int32_t size,
                                          const std::vector<Point>& points, std::int64_t bits,
                                          std::int32_t threads)
{
    // Sized before the threads start; each writes only the elements whose index it drew, so no
    // lock is needed.
    std::vector<std::int64_t> counts(points.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // Points are drawn one at a time because their iteration counts, and so their cost, can
        // differ widely.
        for (std::size_t i; (i = next.fetch_add(1)) < points.size();)
            counts[i] = ReferenceCount(view, size, size, points[i].first, points[i].second, bits);
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too; with threads at 1 the pool stays empty.
    for (std::int32_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    // The workers use this function's locals by reference, so all must end before it returns.
    for (auto& t : pool)
        t.join();
    return counts;
}

// The largest 8-connected group of `wrong`.
std::int64_t LargestGroup(const std::set<Point>& wrong)
{
    std::set<Point> seen;
    std::int64_t largest = 0;
    for (const Point& start : wrong) {
        if (seen.count(start) != 0)
            continue;
        std::vector<Point> stack{start};
        seen.insert(start);
        std::int64_t n = 0;
        while (!stack.empty()) {
            const Point p = stack.back();
            stack.pop_back();
            ++n;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const Point q{p.first + dx, p.second + dy};
                    // Marked as seen when pushed, not when popped, so a pixel with several wrong
                    // neighbours is counted once.
                    if (wrong.count(q) != 0 && seen.insert(q).second)
                        stack.push_back(q);
                }
        }
        largest = std::max(largest, n);
    }
    return largest;
}

}  // namespace

DeepFigures CheckDeepCase(const DeepCase& c, const DeepCheckOptions& options)
{
    DeepRequest request;
    request.view.centreRe = c.centreRe;
    request.view.centreIm = c.centreIm;
    // Built from the decimal exponent, since a half-width such as 1e-1000 is below double's range.
    request.view.halfWidth = DeepScaleFromDecimal(1.0, c.exp10);
    request.view.limit = c.limit;
    request.width = request.height = c.size;
    request.target = options.target;
    DeepFigures f;
    const DeepResult deep = RenderDeep(request);
    if (!deep.ok)
        return f;
    f.deepSeconds = deep.stats.totalSeconds;
    f.rebases = deep.stats.rebases;
    f.iterations = deep.stats.iterations;
    f.skipped = deep.stats.skipped;
    f.extendedExponent = deep.stats.extendedExponent;
    const std::vector<Point> points = SamplePoints(c, options.randomPixels, options.patchEdge);
    f.sampled = (std::int64_t)points.size();
    const std::int64_t p = DeepPrecisionBits(request.view.halfWidth, c.size);
    // hardware_concurrency() may return 0 when the number is unknown; at least one thread is used.
    const std::int32_t threads =
        options.threads > 0 ? options.threads
                            : (std::int32_t)std::max(1u, std::thread::hardware_concurrency());
    const auto t0 = std::chrono::steady_clock::now();
    const auto low = ReferenceCounts(request.view, c.size, points, p, threads);
    // Doubling the precision shows which counts depend on rounding: a pixel whose count changes
    // has no reliable reference.
    const auto high = ReferenceCounts(request.view, c.size, points, 2 * p, threads);
    f.referenceSeconds = Since(t0);
    std::set<Point> wrong;
    std::set<std::int64_t> distinct;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Such a pixel still counts in f.sampled, so too many of them lower the judged share that
        // MeetsLimits tests.
        if (low[i] != high[i])
            continue;
        ++f.judged;
        distinct.insert(high[i]);
        const auto [x, y] = points[i];
        // Pixels are stored row by row; the cast comes first so that the product is not formed in
        // 32 bits.
        const std::int64_t got = deep.pixels[(std::size_t)y * c.size + x].count;
        const std::int64_t diff = got > high[i] ? got - high[i] : high[i] - got;
        f.maxDifference = std::max(f.maxDifference, diff);
        if (diff == 0) {
            ++f.exact;
            continue;
        }
        if (f.firstWrong.empty())
            f.firstWrong = std::to_string(x) + "," + std::to_string(y) + " deep " +
                           std::to_string(got) + " reference " + std::to_string(high[i]);
        wrong.insert(points[i]);
    }
    f.largestWrongPatch = LargestGroup(wrong);
    f.distinctCounts = (std::int64_t)distinct.size();
    return f;
}

std::string DescribeFigures(const DeepCase& c, const DeepFigures& f)
{
    // A line above 511 characters is cut, still with its terminator.
    char line[512];
    std::snprintf(line, sizeof line,
                  "%-22s judged %lld/%lld  exact %.3f %%  max diff %lld  largest wrong patch "
                  "%lld  counts %lld  rebases %lld  skipped %.1f %%  deep %.2f s  reference %.1f s",
                  c.name.c_str(), (long long)f.judged, (long long)f.sampled,
                  f.judged > 0 ? 100.0 * (double)f.exact / (double)f.judged : 0.0,
                  (long long)f.maxDifference, (long long)f.largestWrongPatch,
                  (long long)f.distinctCounts, (long long)f.rebases,
                  f.iterations > 0 ? 100.0 * (double)f.skipped / (double)f.iterations : 0.0,
                  f.deepSeconds, f.referenceSeconds);
    return line;
}

bool MeetsLimits(const DeepFigures& f)
{
    // The shares are compared in integers, free of rounding and of division by zero. Of 1600
    // sampled pixels at least 1440 must be judged; of 1440 judged, 1439 must be exact, since 1438
    // * 1000 is less than 1440 * 999.
    return f.judged * 10 >= f.sampled * 9 && f.exact * 1000 >= f.judged * 999 &&
           f.maxDifference <= 1 && f.largestWrongPatch <= 4;
}
