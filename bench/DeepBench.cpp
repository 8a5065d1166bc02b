// SPDX-License-Identifier: GPL-3.0-or-later
// deep_bench: the deep-zoom renderer against the exact renderer (RenderGrid)
// on the same view at half-width 1e-10 (same size, limit and centre), per
// pixel-iteration (iterations skipped by the bilinear approximation count as
// pixel-iterations; the share skipped is printed), on one thread and on all
// threads: runs alternate, the ratio of each pair is taken, and the median
// of the ratios is printed. Then 1024 x 1024 pictures at 1e-100 with limit
// 100,000 (one centred beside a minibrot, whose reference escapes early, one
// on its nucleus, whose reference runs to the limit) and the reference
// orbit's share of their time. It prints; it never fails.
//
// deep_bench [--pairs N] [--size N] [--limit N] [--no-deep-100]

#include "deep/DeepRender.h"
#include "engine/Grid.h"
#include "engine/PoolTasks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Seahorse valley, a common deep-zoom location with long-lived pixels.
constexpr double kCentreRe = -0.743643887037151;
constexpr double kCentreIm = 0.131825904205330;
constexpr const char* kCentreReText = "-0.743643887037151";
constexpr const char* kCentreImText = "0.131825904205330";

// The 1e-100 view of the deep tests: beside a period-405 minibrot near the
// Misiurewicz point M(4,1).
constexpr const char* kDeepRe =
    "-1.01096363845622161025785445738622565463805442826252690590843571804465860243329"
    "1158412427472195424278409123185498532833292596829713e-01";
constexpr const char* kDeepIm =
    "9.562865108091415007710960577299774358098333365105329373157583657186813820576442"
    "537537237913093269682425940877671707155716670327826e-01";

// The nucleus of that minibrot (period 405): its reference orbit runs to the limit.
constexpr const char* kNucleusRe =
    "-1.01096363845622161025785445738622565463805442826252690590843571804465860243329"
    "1158412427472195424278719123185498532831072150780463e-01";
constexpr const char* kNucleusIm =
    "9.562865108091415007710960577299774358098333365105329373157583657186813820576442"
    "537537237913093269682255940877671707143504217056949e-01";

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

GridRequest ExactRequest(std::int32_t size, std::int32_t limit, double halfWidth)
{
    GridRequest r;
    r.frame = ComputeFrameValues(size / 2, halfWidth, kCentreRe, kCentreIm);
    r.size = size;
    r.maxIter = limit;
    r.steps = ComputeColorSteps(0x00FFFFFF, 0, limit);
    return r;
}

struct CountShare {
    const GridRequest* r;
    std::vector<std::int64_t> rows;
    static void Row(void* c, std::int32_t y)
    {
        auto* s = static_cast<CountShare*>(c);
        std::int64_t sum = 0;
        const double ci = RowImaginary(y, s->r->frame);
        for (std::int32_t x = 0; x < s->r->size; ++x)
            sum += EscapeCount(ColumnReal(x, s->r->frame), ci, s->r->maxIter);
        s->rows[(std::size_t)y] = sum;
    }
};

// The literal counts' sum: the exact renderer's pixel-iterations.
std::int64_t ExactIterations(const GridRequest& r)
{
    CountShare s{&r, std::vector<std::int64_t>((std::size_t)r.size)};
    RunPoolTasks(r.size, 0, &CountShare::Row, &s);
    std::int64_t sum = 0;
    for (std::int64_t v : s.rows)
        sum += v;
    return sum;
}

struct Options {
    int pairs = 7;
    std::int32_t size = 1024;
    std::int32_t limit = 10000;
    bool deep100 = true;
};

void Compare(const Options& o, std::int32_t threads, bool cycleCheck)
{
    const GridRequest exact = ExactRequest(o.size, o.limit, 1e-10);
    std::vector<std::uint32_t> px((std::size_t)o.size * o.size);
    GridOptions go;
    go.threads = threads;
    go.cycleCheck = cycleCheck;
    DeepRequest deep;
    deep.view.centreRe = kCentreReText;
    deep.view.centreIm = kCentreImText;
    deep.view.halfWidth = DeepScaleFromDecimal(1.0, -10);
    deep.view.limit = o.limit;
    deep.width = deep.height = o.size;
    deep.threads = threads;
    const std::int64_t exactIters = ExactIterations(exact);
    std::vector<double> ratios, exactNs, deepNs;
    std::int64_t deepIters = 0, deepSkipped = 0;
    double refShare = 0.0;
    for (int i = 0; i < o.pairs; ++i) {
        double t0 = Now();
        RenderGrid(exact, WholeGrid(exact, px.data()), go);
        const double te = Now() - t0;
        t0 = Now();
        const DeepResult d = RenderDeep(deep);
        const double td = Now() - t0;
        deepIters = d.stats.iterations;
        deepSkipped = d.stats.skipped;
        refShare = d.stats.referenceSeconds / td;
        const double e = te / (double)exactIters, p = td / (double)deepIters;
        exactNs.push_back(e * 1e9);
        deepNs.push_back(p * 1e9);
        ratios.push_back(p / e);
    }
    std::printf("%-11s cycle check %-3s  exact %.3f ns/it (%.3g it)  deep %.3f ns/it (%.3g it, "
                "%.1f %% skipped, reference %.1f %%)  median ratio deep/exact %.2f  [%s]\n",
                threads == 1 ? "1 thread" : "all threads", cycleCheck ? "on" : "off",
                Median(exactNs), (double)exactIters, Median(deepNs), (double)deepIters,
                100.0 * (double)deepSkipped / (double)deepIters, 100.0 * refShare, Median(ratios),
                Median(ratios) <= 2.0 ? "goal met" : "NOT MET");
    std::fflush(stdout);
}

void Deep100(const char* name, const char* re, const char* im)
{
    DeepRequest r;
    r.view.centreRe = re;
    r.view.centreIm = im;
    r.view.halfWidth = DeepScaleFromDecimal(1.0, -100);
    r.view.limit = 100000;
    r.width = r.height = 1024;
    const DeepResult d = RenderDeep(r);
    std::printf(
        "1024 x 1024 at 1e-100 %s, limit 100000, all threads: %.2f s, reference orbit "
        "%.3f s (%.1f %%, %lld iterations at %lld bits), %.3g pixel-iterations "
        "(%.1f %% skipped), %lld rebases\n",
        name, d.stats.totalSeconds, d.stats.referenceSeconds,
        100.0 * d.stats.referenceSeconds / d.stats.totalSeconds, (long long)d.stats.referenceLength,
        (long long)d.stats.precisionBits, (double)d.stats.iterations,
        100.0 * (double)d.stats.skipped / (double)d.stats.iterations, (long long)d.stats.rebases);
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pairs" && i + 1 < argc)
            o.pairs = std::atoi(argv[++i]);
        else if (a == "--size" && i + 1 < argc)
            o.size = std::atoi(argv[++i]);
        else if (a == "--limit" && i + 1 < argc)
            o.limit = std::atoi(argv[++i]);
        else if (a == "--no-deep-100")
            o.deep100 = false;
    }
    std::printf("deep_bench: %d x %d at half-width 1e-10 around %s + %si, limit %d, %d pairs, "
                "kernel %s\n",
                o.size, o.size, kCentreReText, kCentreImText, o.limit, o.pairs,
                GridTargetName(WidestGridTarget()));
    for (bool cycleCheck : {true, false}) {
        Compare(o, 1, cycleCheck);
        Compare(o, 0, cycleCheck);
    }
    if (o.deep100) {
        Deep100("beside the minibrot", kDeepRe, kDeepIm);
        Deep100("on its nucleus", kNucleusRe, kNucleusIm);
    }
    return 0;
}
