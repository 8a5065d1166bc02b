// SPDX-License-Identifier: GPL-3.0-or-later
// renderer_bench: the escape-time renderer's figures. For each view it
// times the literal algorithm (one thread), a plain std::complex loop, and
// the fast path on one thread and on all threads, with and without the
// orbit-repetition shortcut, and states each against the literal algorithm
// measured in the same run. It also derives the processor's peak for the
// iteration, measures the memory a render adds, and times the peer program
// XaoS on the same view when it is installed. It prints; it never fails.
//
// renderer_bench [--quick] [--no-complex] [--no-xaos]
// renderer_bench --threads-scan   (only the scaling table: renders and the
//                                  all-core addition probe at 1, 2, 4, ... threads)

#include "RendererPeak.h"
#include "engine/Grid.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives seconds on the steady clock, which never jumps when the system time is set. Its zero is
// arbitrary, so only the difference of two calls means something.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One picture to measure. The views below are brace lists, so the order of the fields matters. The
// name is a borrowed pointer and must outlive the view, as string literals do.
struct View {
    const char* name;
    std::int32_t size;
    std::int32_t limit;
    double scale, cx, cy;
};

// Builds the request through a RenderState, filling the size and its half by hand because nothing
// here derives one from the other. UpdateColorSteps runs after the limit is set and before the
// conversion, since the request carries the colour steps with it.
GridRequest RequestOf(const View& v)
{
    RenderState st;
    st.m_size = v.size;
    st.m_halfSize = v.size / 2;
    st.m_scale = v.scale;
    st.m_centerX = v.cx;
    st.m_centerY = v.cy;
    st.m_maxIter = v.limit;
    UpdateColorSteps(st);
    return GridRequestFrom(st);
}

// The kernel's name and instruction set, e.g. "avx512 (AVX-512F)".
const char* KernelLabel(GridTarget target)
{
    switch (target) {
    case GridTarget::Avx512: return "avx512 (AVX-512F)";
    case GridTarget::Avx2: return "avx2 (AVX2)";
    case GridTarget::Sse2: return "sse2 (SSE2, the x86-64 baseline)";
    case GridTarget::Scalar: return "scalar";
    // Auto names no kernel of its own, so it leaves the switch for the return below. Having no
    // default lets a compiler warn when a new target is missing here.
    case GridTarget::Auto: break;
    }
    return "auto";
}

// Counts the processors this process may run on, not those of the machine: started under taskset
// with two processors, it returns 2. Worker counts and the per-core goals both rest on it.
int Processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    // hardware_concurrency may return 0 when it can't tell. The floor of 1 keeps at least one
    // worker running and every division by the core count defined.
    return (int)std::max(1u, std::thread::hardware_concurrency());
}

// The sum of the literal counts (the iterations the literal algorithm
// performs), computed on all processors with EscapeCount itself.
std::int64_t LiteralIterations(const GridRequest& r)
{
    // Next row to hand out. Rows near the set cost far more than others, so threads take one at a
    // time instead of fixed shares.
    std::atomic<std::int32_t> next{0};
    std::atomic<std::int64_t> total{0};
    auto work = [&] {
        std::int64_t sum = 0;
        // fetch_add gives each row to exactly one thread. A thread stops at its first number
        // outside the grid, so the counter ends above the size: with 100 rows and 8 threads it
        // reaches 108.
        for (std::int32_t y; (y = next.fetch_add(1)) < r.size;) {
            const double ci = RowImaginary(y, r.frame);
            for (std::int32_t x = 0; x < r.size; ++x)
                sum += EscapeCount(ColumnReal(x, r.frame), ci, r.maxIter);
        }
        // Each thread adds its own sum once at the end, which keeps the shared total out of the
        // inner loop.
        total += sum;
    };
    std::vector<std::thread> t;
    for (int i = 0; i < Processors(); ++i)
        t.emplace_back(work);
    for (auto& th : t)
        th.join();
    return total.load();
}

// A first attempt anyone might write: std::complex arithmetic and std::norm.
void ComplexLoop(const GridRequest& r, std::uint32_t* px)
{
    for (std::int32_t y = 0; y < r.size; ++y) {
        for (std::int32_t x = 0; x < r.size; ++x) {
            const std::complex<double> c((double)x / r.frame.P + r.frame.L,
                                         r.frame.T - (double)y / r.frame.P);
            std::complex<double> z = 0.0;
            std::int32_t k = 0;
            // The test comes before the step, so k is the number of steps made until the squared
            // magnitude reaches 4. For c = 1, z runs 0, 1, 2 and the loop ends with k = 2. A point
            // that never gets there ends with k at the limit.
            while (k < r.maxIter && std::norm(z) < 4.0) {
                z = z * z + c;
                ++k;
            }
            px[(std::size_t)y * r.size + x] = ShadeForCount(k, r.steps, r.outColor);
        }
    }
}

// Shortest wall time of `reps` renders into px. The minimum is used because other load on the
// machine can only lengthen a run. With no repetitions the starting value of 1e30 comes back.
double BestOf(int reps, const GridRequest& r, std::uint32_t* px, const GridOptions& o)
{
    double best = 1e30;
    for (int i = 0; i < reps; ++i) {
        const double t0 = Now();
        RenderGrid(r, WholeGrid(r, px), o);
        best = std::min(best, Now() - t0);
    }
    return best;
}

// Best times of two option sets, measured in turns so that a change in the
// machine's load or clock affects both alike. False if a grid differed.
bool BestOfPair(int reps, const GridRequest& r, const std::vector<std::uint32_t>& want,
                std::uint32_t* px, const GridOptions& a, const GridOptions& b, double& ta,
                double& tb)
{
    // Becomes false at the first grid that differs and stays so. Later comparisons are then
    // skipped, but the timing goes on, so both times are still filled in.
    bool exact = true;
    ta = tb = 1e30;
    for (int i = 0; i < reps; ++i) {
        ta = std::min(ta, BestOf(1, r, px, a));
        // The comparison lies outside BestOf and so outside the measured time. px must hold at
        // least as many pixels as `want`.
        exact = exact && std::equal(want.begin(), want.end(), px);
        tb = std::min(tb, BestOf(1, r, px, b));
        exact = exact && std::equal(want.begin(), want.end(), px);
    }
    return exact;
}

// Peak resident size so far, in kilobytes on Linux. It is a high-water mark that never falls, so a
// difference of two readings shows only growth beyond every earlier peak.
long MaxRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Runs `command` through /bin/sh and returns its wall time, or -1.
double TimeCommand(const std::string& command)
{
    const double t0 = Now();
    const int rc = std::system(command.c_str());
    const double t = Now() - t0;
    // std::system returns the shell's wait status, which is 0 only when the command ran and exited
    // with 0. The time includes starting the shell, and callers drop the -1.
    return (rc == 0) ? t : -1.0;
}

// Asks the shell, whose `command -v` succeeds when it can resolve the name. The name goes into the
// command unquoted, so it has to be one plain word.
bool HaveProgram(const char* name)
{
    return std::system((std::string("command -v ") + name + " > /dev/null 2>&1").c_str()) == 0;
}

// The results for one view, with times in seconds. A time left at 0 means not measured, and the
// report leaves its line out. `exact` starts true and is only ever and-ed with later checks.
struct Row {
    View view;
    std::int64_t iterations = 0;
    double literal = 0, complexLoop = 0, one = 0, oneNoCycles = 0, all = 0, allNoCycles = 0;
    bool exact = true;
    std::int64_t cycles = 0;
    std::int32_t copied = 0;
};

// The pure-arithmetic views (every pixel runs to the limit) and the
// addition probe at growing thread counts, each against one thread.
void ThreadsScan(int cores, GridTarget widest)
{
    std::vector<int> counts;
    // Only counts below the core count are taken here and the core count is added after them, so
    // it never appears twice. With 8 cores the list is 1, 2, 4, 8; with 16 it is 1, 2, 4, 8, 12,
    // 16; with one it is just 1.
    for (int n : {1, 2, 4, 8, 12})
        if (n < cores)
            counts.push_back(n);
    counts.push_back(cores);
    const View views[] = {
        {"256/32767", 256, 32767, 3e-5, 0.3741400406541018, 0.19341452474638512},
        {"512/32767", 512, 32767, 3e-5, 0.3741400406541018, 0.19341452474638512},
    };
    double load[3] = {0, 0, 0};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        // A first figure of -1 marks a load average that was opened but couldn't be parsed.
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = -1;
        std::fclose(f);
    }
    std::printf("load average before: %.2f %.2f %.2f (other work on the machine takes "
                "processors from the many-thread rows)\n",
                load[0], load[1], load[2]);
    // Summed once per view before the table starts, so this all-processor work overlaps none of
    // the timings.
    std::vector<std::int64_t> iterations;
    for (const View& v : views)
        iterations.push_back(LiteralIterations(RequestOf(v)));
    std::printf("threads scan (%s; G iterations/s; x = speed-up over one thread)\n"
                "  adds:  threads adding at once / 5, each thread's own rate summed\n"
                "  arith: threads running the iteration's arithmetic alone, timed first start "
                "to last end\n"
                "  renders (no cycle check) and n single-thread renders of 256/32767 at once: "
                "timed first start to last end\n",
                GridTargetName(widest));
    std::printf("%8s %16s %16s %16s %16s %16s %10s\n", "threads", "adds", "arith", views[0].name,
                views[1].name, "n x 256 alone", "512/arith");
    // The rates of the first row, which has one thread because the list always starts at 1. Every
    // speed-up is divided by them, so the first row reads 1.0x throughout.
    double base[5] = {0, 0, 0, 0, 0};
    for (int n : counts) {
        double rate[5];
        // An iteration needs five additions, so a fifth of the addition rate is the most
        // iterations the adders allow. That puts this column in the same unit as the renders.
        rate[0] = ProbeAllCoreAdds(widest, n) / 5.0;
        rate[1] = ProbeAllCoreArithmetic(widest, n);
        for (int k = 0; k < 2; ++k) {
            const GridRequest r = RequestOf(views[k]);
            std::vector<std::uint32_t> px((std::size_t)r.size * r.size);
            GridOptions o;
            o.threads = n;
            // The shortcut would end pixels early, and the literal sum of iterations would then
            // overstate the arithmetic really done.
            o.cycleCheck = false;
            rate[k + 2] = iterations[(std::size_t)k] / BestOf(3, r, px.data(), o);
        }
        // n renders of the small view at once, one thread each (no pool),
        // timed from the first start to the last end.
        {
            const GridRequest r = RequestOf(views[0]);
            std::vector<std::thread> th;
            const double t0 = Now();
            for (int i = 0; i < n; ++i)
                th.emplace_back([&r] {
                    // Each thread draws into its own buffer, so the renders share only the
                    // read-only request. Allocating the buffer and starting the thread fall within
                    // the measured time.
                    std::vector<std::uint32_t> px((std::size_t)r.size * r.size);
                    GridOptions o;
                    o.threads = 1;
                    o.cycleCheck = false;
                    RenderGrid(r, WholeGrid(r, px.data()), o);
                });
            for (auto& h : th)
                h.join();
            // All n threads draw the whole view, so the work is n times its iterations: four
            // threads on a view of 2 G iterations count as 8 G.
            rate[4] = n * (double)iterations[0] / (Now() - t0);
        }
        if (n == counts.front())
            std::copy(rate, rate + 5, base);
        std::printf("%8d", n);
        for (int k = 0; k < 5; ++k)
            std::printf("   %6.2f (%4.1fx)", rate[k] / 1e9, rate[k] / base[k]);
        // The larger view's render rate as a share of the bare arithmetic rate at the same thread
        // count, showing what is lost to everything but the arithmetic.
        std::printf(" %9.0f %%\n", 100 * rate[3] / rate[1]);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Makes each finished line appear at once even through a pipe, where stdout would otherwise be
    // fully buffered. It must come before any other use of the stream.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool quick = false, withComplex = true, withXaos = true, scan = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick"))
            quick = true;
        else if (!std::strcmp(argv[i], "--no-complex"))
            withComplex = false;
        else if (!std::strcmp(argv[i], "--no-xaos"))
            withXaos = false;
        else if (!std::strcmp(argv[i], "--threads-scan"))
            scan = true;
        else {
            // An unknown option ends the program here before anything is measured, still with
            // status 0.
            std::printf(
                "usage: renderer_bench [--quick] [--no-complex] [--no-xaos] | --threads-scan\n");
            return 0;
        }
    }
    const int cores = Processors();
    const GridTarget widest = WidestGridTarget();
    std::printf("renderer_bench: %d processors, widest kernel %s%s\n", cores,
                GridTargetName(widest), quick ? ", quick (half sizes)" : "");
    // The number of vectors in flight depends on the limit, so both ends are asked for: the
    // largest possible limit and a tiny one.
    const int wideVectors = GridVectorsInFlight(widest, INT32_MAX);
    const int narrowVectors = GridVectorsInFlight(widest, 2);
    std::printf("kernel that runs here: %s, %d vectors of %d lanes in flight per thread "
                "(%d pixels at once) at large limits, %d at small ones\n\n",
                KernelLabel(widest), wideVectors, GridTargetLanes(widest),
                wideVectors * GridTargetLanes(widest), narrowVectors);
    if (scan) {
        ThreadsScan(cores, widest);
        return 0;
    }

    // Memory first, while nothing else is allocated: the growth of the peak
    // resident size over one full-size render (threads started by it).
    {
        const View v{"full", 1024, 32767, 2.0, 0.0, 0.0};
        const GridRequest r = RequestOf(v);
        // Read before the picture is allocated, so the growth includes the picture itself: 1024 x
        // 1024 pixels of 4 bytes, or 4.0 MB. The vector fills it with zeros, which makes its pages
        // resident.
        const long before = MaxRssKb();
        std::vector<std::uint32_t> picture((std::size_t)r.size * r.size);
        RenderGrid(r, WholeGrid(r, picture.data()));
        const long after = MaxRssKb();
        std::printf("memory: peak RSS grew by %.1f MB over a render of 1024 x 1024 "
                    "(the picture is %.1f MB)\n\n",
                    (after - before) / 1024.0, picture.size() * 4 / 1048576.0);
    }

    // The peak. Each iteration takes 3 multiplications (zr*zr, zi*zi and
    // (2zr)*zi, counting the doubling as an addition), 5 additions or
    // subtractions (the doubling, a+b, a-b, +cr, +ci) and one comparison.
    // Where additions run on their own units, as on recent x86 cores (two
    // adders beside two multipliers), the adders bound it: peak =
    // (measured addition lanes per second) / 5. The measured arithmetic of
    // the iteration alone, without its test, shows what the units sustain
    // when additions and multiplications mix.
    const PeakProbe peak = ProbePeak(widest);
    const double peakRate = peak.addLanesPerSecond / 5.0;
    std::printf("peak (%s, %d lanes, one core):\n", GridTargetName(widest), peak.lanes);
    std::printf("  additions   %.2f G lanes/s, multiplications %.2f G lanes/s\n",
                peak.addLanesPerSecond / 1e9, peak.mulLanesPerSecond / 1e9);
    // A chain of dependent integer additions advances one per cycle, so its rate is the clock.
    // Dividing it by the rate of dependent double additions gives their latency: 5.0 G/s over 1.25
    // G/s is 4 cycles.
    const double clock = peak.dependentIntAddsPerSecond;
    std::printf("  clock %.2f GHz (dependent integer additions, one cycle each); dependent double "
                "additions %.3f G/s = %.1f cycles of latency\n",
                clock / 1e9, peak.dependentAddsPerSecond / 1e9,
                clock / peak.dependentAddsPerSecond);
    std::printf("  theoretical peak = additions / 5 = %.2f G iterations/s per core, %.1f G/s "
                "on %d cores\n",
                peakRate / 1e9, cores * peakRate / 1e9, cores);
    std::printf("  the iteration's arithmetic alone (no test), independent vectors in flight:");
    for (int k = 0; k < 3; ++k)
        std::printf("%s %d: %.2f G iterations/s (%.0f %%)", k ? "," : "",
                    PeakProbe::kVectorCounts[k], peak.arithmeticPerSecond[k] / 1e9,
                    100 * peak.arithmeticPerSecond[k] / peakRate);
    std::printf(" of the peak; the kernel keeps %d at large limits\n", wideVectors);
    // Measured with all cores busy together, because the clock may then be lower than the one-core
    // probe saw. The goals below print the all-thread rate against this figure as well as against
    // cores times the one-core peak.
    const double allCorePeak = ProbeAllCoreAdds(widest, cores) / 5.0;
    std::printf("  all %d cores adding at once: peak %.1f G iterations/s (%.2f per core; other "
                "load on the machine lowers it)\n\n",
                cores, allCorePeak / 1e9, allCorePeak / cores / 1e9);

    // Divisor for the picture sizes. Under --quick a side of 1024 becomes 512, while the names
    // keep the full figure and the 400/200 view keeps its size.
    const int half = quick ? 2 : 1;
    // The order is fixed: the goals at the end pick rows 0, 1 and 4 by index, so a new view
    // belongs after these or those indices must change too.
    const View views[] = {
        {"full 400/200", 400, 200, 2.0, 0.0, 0.0},
        {"full 1024/32767", 1024 / half, 32767, 2.0, 0.0, 0.0},
        {"deep zoom 1024/5000 (1e-9)", 1024 / half, 5000, 1e-9, -0.743643887037151,
         0.131825904205330},
        {"seahorse 1024/32767", 1024 / half, 32767, 0.01, -0.745, 0.11},
        {"pure arithmetic 256/32767", 256 / half, 32767, 3e-5, 0.3741400406541018,
         0.19341452474638512},
    };

    std::vector<Row> rows;
    for (const View& v : views) {
        Row row;
        row.view = v;
        const GridRequest r = RequestOf(v);
        const std::size_t n = (std::size_t)r.size * r.size;
        std::vector<std::uint32_t> want(n), got(n);
        row.iterations = LiteralIterations(r);
        // The literal algorithm, best of three where it is short.
        double t0 = Now();
        // This grid is also the reference that every fast render of the view is compared with.
        RenderGridLiteral(r, WholeGrid(r, want.data()));
        row.literal = Now() - t0;
        // Up to two more runs, as long as the best stays under a second. A view of 0.4 s is drawn
        // three times, one of 3 s only once.
        for (int rep = 1; rep < 3 && row.literal < 1.0; ++rep) {
            t0 = Now();
            RenderGridLiteral(r, WholeGrid(r, want.data()));
            row.literal = std::min(row.literal, Now() - t0);
        }
        // Only timed, never compared with the literal grid. Its pixels in `got` are overwritten by
        // the fast renders that follow.
        if (withComplex) {
            t0 = Now();
            ComplexLoop(r, got.data());
            row.complexLoop = Now() - t0;
        }
        GridStats stats;
        GridOptions with, without;
        // Only the runs with the cycle check report statistics; those without it have no
        // repetitions to count.
        with.stats = &stats;
        without.cycleCheck = false;
        // Fewer repetitions where a view is slow. A literal time of 1.5 s gives 30 runs on all
        // threads and 10 on one, 10 s gives 10 and 5, and 20 s gives 10 and 3.
        const int repsAll = row.literal < 2.0 ? 30 : 10;
        const int repsOne = row.literal < 2.0 ? 10 : row.literal < 15.0 ? 5 : 3;
        with.threads = without.threads = 1;
        // The call stands left of && so that it runs even after a mismatch. The other way round, a
        // false `exact` would skip the measurement and leave the times at 0.
        row.exact =
            BestOfPair(repsOne, r, want, got.data(), with, without, row.one, row.oneNoCycles) &&
            row.exact;
        // A thread count of 0 asks for all threads.
        with.threads = without.threads = 0;
        row.exact =
            BestOfPair(repsAll, r, want, got.data(), with, without, row.all, row.allNoCycles) &&
            row.exact;
        // Read after the all-threads pair, the last runs to have written to the statistics.
        row.cycles = stats.cyclesFound;
        row.copied = stats.copiedRows;
        rows.push_back(row);

        const double it = (double)row.iterations;
        std::printf("%s: %.3f G iterations (sum of the literal counts), fast path on %s with %d "
                    "vectors: %s\n",
                    v.name, it / 1e9, GridTargetName(widest), GridVectorsInFlight(widest, v.limit),
                    row.exact ? "exact" : "DIFFERS FROM THE LITERAL ALGORITHM");
        // Prints one timing as a rate and as a multiple of the literal time. Both divide by t, so
        // times that weren't measured return first, as the complex loop's does under --no-complex.
        auto line = [&](const char* what, double t) {
            if (t <= 0)
                return;
            std::printf("  %-34s %9.4f s %8.2f G it/s %9.1f x literal\n", what, t, it / t / 1e9,
                        row.literal / t);
        };
        line("literal, one thread", row.literal);
        line("std::complex loop, one thread", row.complexLoop);
        line("fast, one thread", row.one);
        line("fast, one thread, no cycle check", row.oneNoCycles);
        line("fast, all threads", row.all);
        line("fast, all threads, no cycle check", row.allNoCycles);
        // The ratio less one, with its sign: 1.03 s against 1.00 s prints +3.0 %, and a negative
        // figure means the shortcut saved time.
        std::printf("  cycle check costs %+.1f %% on one thread, %+.1f %% on all; %lld pixels "
                    "ended by repetition, %d rows copied\n\n",
                    100 * (row.one / row.oneNoCycles - 1), 100 * (row.all / row.allNoCycles - 1),
                    (long long)row.cycles, row.copied);
    }

    // Small renders: all threads against one.
    std::printf("small renders (best of 50), all threads against one thread:\n");
    for (const View& v :
         {View{"128/2", 128, 2, 2.0, 0.0, 0.0}, View{"128/50", 128, 50, 2.0, 0.0, 0.0},
          View{"128/200 outside", 128, 200, 0.5, 1.5, 1.5},
          View{"400/200", 400, 200, 2.0, 0.0, 0.0}}) {
        const GridRequest r = RequestOf(v);
        std::vector<std::uint32_t> px((std::size_t)r.size * r.size);
        GridOptions one;
        one.threads = 1;
        double t1 = 1e30, tn = 1e30;
        // One thread and all threads take turns, so a change in load or clock touches both. The
        // buffer is allocated outside the loop and isn't part of the time.
        for (int i = 0; i < 50; ++i) {
            t1 = std::min(t1, BestOf(1, r, px.data(), one));
            tn = std::min(tn, BestOf(1, r, px.data(), GridOptions{}));
        }
        // A factor above 1 means that the threads pay for their start and hand-over even on so
        // small a picture.
        std::printf("  %-16s one %8.1f us, all %8.1f us (%.2f x)\n", v.name, t1 * 1e6, tn * 1e6,
                    t1 / tn);
    }
    std::printf("\n");

    // setscape-render (beside this program) and the peer program on the full
    // view 1024/32767, end to end: start, render, write the file, exit.
    double renderTool = -1;
    // Both programs are asked for this size, the same as the full view in the table above, which
    // keeps the end-to-end figures comparable.
    const int xaosSize = 1024 / half;
    {
        std::string self = argv[0];
        const std::size_t slash = self.rfind('/');
        const std::string tool =
            (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) +
            "/setscape-render";
        // An array and not a pointer to a literal, because mkdtemp writes the name it chose over
        // the X's.
        char dir[] = "/tmp/renderer_bench.XXXXXX";
        // The tool is tested first, so no directory is made when there is nothing to run.
        if (access(tool.c_str(), X_OK) == 0 && mkdtemp(dir)) {
            const std::string conf = std::string(dir) + "/Quillmoor";
            std::system(("mkdir -p " + conf).c_str());
            if (FILE* f = std::fopen((conf + "/Setscape.conf").c_str(), "w")) {
                // Doubled percent signs print as one, so the key in the file has its space written
                // as %20.
                std::fprintf(f, "[General]\nMax%%20Iterations=32767\n");
                std::fclose(f);
                // Pointing XDG_CONFIG_HOME at the new directory makes the tool use the limit
                // written above and not the user's own settings. The quotes keep a tool path with
                // spaces in one piece.
                const std::string cmd = std::string("XDG_CONFIG_HOME=") + dir + " '" + tool +
                                        "' --size " + std::to_string(xaosSize) + " " + dir +
                                        "/full.bmp > /dev/null 2>&1";
                for (int rep = 0; rep < 5; ++rep) {
                    const double t = TimeCommand(cmd);
                    // Keeps the fastest successful run. Failed runs give -1 and are passed over,
                    // so if all five fail renderTool stays at -1 and no figure is printed.
                    if (t > 0 && (renderTool < 0 || t < renderTool))
                        renderTool = t;
                }
            }
            // Removes the settings and the rendered picture along with the directory.
            std::system((std::string("rm -rf ") + dir).c_str());
        }
        if (renderTool > 0)
            std::printf("setscape-render --size %d, full view at 32767, end to end: %.3f s\n",
                        xaosSize, renderTool);
        else
            std::printf("setscape-render: not built beside this program, no figure\n");
    }
    // A value of -1 means no figure; the goals test for it before comparing.
    double xaosPlain = -1, xaosPeriodic = -1;
    if (withXaos && HaveProgram("xaos")) {
        char dir[] = "/tmp/renderer_bench.XXXXXX";
        if (mkdtemp(dir)) {
            // First without the periodicity check, then with it. The second round overwrites the
            // same view file.
            for (int periodic = 0; periodic < 2; ++periodic) {
                const std::string xaf = std::string(dir) + "/view.xaf";
                FILE* f = std::fopen(xaf.c_str(), "w");
                if (!f)
                    break;
                std::fprintf(f,
                             "(initstate)\n(formula 'mandel)\n(maxiter 32767)\n"
                             "(periodicity %s)\n(view 0 0 4 4)\n(usleep 100000)\n",
                             periodic ? "#t" : "#f");
                std::fclose(f);
                // Changes into the directory because the view file is named without a path. The
                // offscreen Qt platform lets the program run without a display.
                const std::string cmd = std::string("cd ") + dir +
                                        " && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + dir +
                                        " xaos -render view.xaf -size " + std::to_string(xaosSize) +
                                        "x" + std::to_string(xaosSize) + " -basename " + dir +
                                        "/frame -renderframerate 10 > /dev/null 2>&1";
                double best = -1;
                for (int rep = 0; rep < 3; ++rep) {
                    const double t = TimeCommand(cmd);
                    if (t > 0 && (best < 0 || t < best))
                        best = t;
                }
                (periodic ? xaosPeriodic : xaosPlain) = best;
            }
            std::system((std::string("rm -rf ") + dir).c_str());
        }
        std::printf("xaos -render, full view %d/32767, end to end: %.3f s without periodicity "
                    "checking, %.3f s with it\n\n",
                    xaosSize, xaosPlain, xaosPeriodic);
    } else {
        std::printf("xaos: not installed, no peer figure\n\n");
    }

    // The goals, per core.
    const Row& full400 = rows[0];
    const Row& full = rows[1];
    const Row& pure = rows[4];
    // Taken from the runs without the cycle check, where the literal sum matches the arithmetic
    // performed. With the shortcut, skipped iterations would count as work and inflate the rate.
    const double pureOne = pure.iterations / pure.oneNoCycles;
    const double pureAll = pure.iterations / pure.allNoCycles;
    auto verdict = [](bool ok) { return ok ? "met" : "NOT MET"; };
    std::printf("goals:\n");
    std::printf(
        "  one core, pure arithmetic (%s, %d vectors): %.2f G/s = %.0f %% of the peak %.2f G/s "
        "(goal 85 %%): %s; %.0f %% of the arithmetic-alone rate\n",
        GridTargetName(widest), GridVectorsInFlight(widest, pure.view.limit), pureOne / 1e9,
        100 * pureOne / peakRate, peakRate / 1e9, verdict(pureOne >= 0.85 * peakRate),
        100 * pureOne / peak.arithmeticOnlyPerSecond);
    // The goal scales with the cores: at a one-core peak of 10 G/s, 8 cores have to reach 56 G/s.
    std::printf("  all %d cores, pure arithmetic: %.2f G/s = %.0f %% of %d x peak (goal 70 %%): "
                "%s; %.0f %% of the all-core peak measured at once\n",
                cores, pureAll / 1e9, 100 * pureAll / (cores * peakRate), cores,
                verdict(pureAll >= 0.70 * cores * peakRate), 100 * pureAll / allCorePeak);
    std::printf("  %s, one thread: %.0f x literal (goal 90 x): %s\n", full.view.name,
                full.literal / full.one, verdict(full.literal / full.one >= 90));
    // Sixty times the literal speed for each core, so 8 cores need 480 x in total.
    std::printf("  %s, all threads: %.0f x literal = %.0f x per core (goal 60 x per core, "
                "%d x here): %s\n",
                full.view.name, full.literal / full.all, full.literal / full.all / cores,
                60 * cores, verdict(full.literal / full.all >= 60.0 * cores));
    std::printf("  %s, one thread: %.1f x literal (goal 5 x): %s\n", full400.view.name,
                full400.literal / full400.one, verdict(full400.literal / full400.one >= 5));
    // Holds only if every view passes on one thread and on all: 2.00 s without the check allows at
    // most 2.10 s with it.
    bool cheap = true;
    for (const Row& r : rows)
        cheap = cheap && r.one <= 1.05 * r.oneNoCycles && r.all <= 1.05 * r.allNoCycles;
    std::printf("  cycle check at most 5 %% slower on every view: %s\n", verdict(cheap));
    // The end-to-end comparison needs both figures. With only the XaoS one, the in-process render
    // of the same view at the same size stands in, and without XaoS nothing is printed.
    if (xaosPlain > 0 && renderTool > 0)
        std::printf("  setscape-render against XaoS end to end: %.3f s against %.3f s, %.1f x "
                    "(goal 10 x): %s; against XaoS with its inexact periodicity check (%.3f s): "
                    "%.1f x\n",
                    renderTool, xaosPlain, xaosPlain / renderTool,
                    verdict(xaosPlain >= 10 * renderTool), xaosPeriodic, xaosPeriodic / renderTool);
    else if (xaosPlain > 0)
        std::printf("  against XaoS (%.3f s): the in-process render of that view takes %.4f s, "
                    "%.0f x faster (no setscape-render for the end-to-end figure)\n",
                    xaosPlain, full.all, xaosPlain / full.all);
    // A missed goal or a differing grid shows only in the text; the exit status remains 0.
    return 0;
}
