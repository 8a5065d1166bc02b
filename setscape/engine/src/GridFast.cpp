// SPDX-License-Identifier: GPL-3.0-or-later
// The fast path of the grid: the plan (column table, row copies, segments),
// the choice of kernel, and the threads.

#include "GridKernel.h"
#include "RenderPool.h"
#include "engine/PoolTasks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

bool CpuHas(GridTarget target)
{
    __builtin_cpu_init();
    switch (target) {
    case GridTarget::Auto:
    case GridTarget::Scalar:
    case GridTarget::Sse2: return true;
    case GridTarget::Avx2: return __builtin_cpu_supports("avx2");
    case GridTarget::Avx512: return __builtin_cpu_supports("avx512f");
    }
    return false;
}

KernelFunction KernelFor(GridTarget target, std::int32_t limit)
{
    const bool wide = limit >= kWideFromLimit;
    switch (target) {
    case GridTarget::Scalar: return grid_scalar::Run;
    case GridTarget::Sse2: return grid_sse2::Run;
    case GridTarget::Avx2: return wide ? grid_avx2::wide::Run : grid_avx2::narrow::Run;
    case GridTarget::Avx512: return wide ? grid_avx512::wide::Run : grid_avx512::narrow::Run;
    case GridTarget::Auto: break;
    }
    return KernelFor(WidestGridTarget(), limit);
}

// The kernel that colours by the escape z (Smooth) for `target` and `limit`.
KernelFunction EscapeZKernelFor(GridTarget target, std::int32_t limit)
{
    const bool wide = limit >= kWideFromLimit;
    switch (target) {
    case GridTarget::Scalar: return grid_scalar::escape_z::Run;
    case GridTarget::Sse2: return grid_sse2::escape_z::Run;
    case GridTarget::Avx2:
        return wide ? grid_avx2::wide::escape_z::Run : grid_avx2::narrow::escape_z::Run;
    case GridTarget::Avx512:
        return wide ? grid_avx512::wide::escape_z::Run : grid_avx512::narrow::escape_z::Run;
    case GridTarget::Auto: break;
    }
    return EscapeZKernelFor(WidestGridTarget(), limit);
}

std::uint64_t Bits(double x)
{
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// Pixels per segment: small enough that the last segments of a heavy render
// spread over all threads, large enough that dealing them costs nothing.
constexpr std::int32_t kSegmentPixels = 256;
constexpr std::int32_t kHeavySegmentPixels = 64;  // for limits of 1000 and more
// A thread takes up to kMaxChunk segments at once, but no more than bound
// kChunkWork iterations at the limit: a chunk whose pixels all run to the
// limit still ends within about a millisecond on one core.
constexpr std::int64_t kChunkWork = std::int64_t(1) << 24;
constexpr std::int32_t kMaxChunk = 64;

// Below this bound on the work (pixels times the limit, in iterations) a
// render runs on the calling thread alone: waking helpers would cost more
// than they could save. Above kLargeWork the helpers are woken at once;
// between the two, the calling thread starts alone and wakes them only when,
// after kWakeAfter, the segments left would take it kWorthWaking or more at
// the pace so far, so that a render whose pixels turn out cheap never pays
// for helpers.
constexpr std::int64_t kSmallWork = 1 << 18;
constexpr std::int64_t kLargeWork = 100000000;
constexpr std::chrono::microseconds kWakeAfter{20};
constexpr std::chrono::microseconds kWorthWaking{150};
// Iterations at the limit between two reads of the clock while the calling
// thread is alone: at most about 5 us of work at a core's pace.
constexpr std::int64_t kReadEvery = std::int64_t(1) << 16;

struct RenderContext {
    KernelJob job;
    KernelFunction kernel = nullptr;
    std::atomic<std::int64_t> cycles{0};
    std::atomic<std::int32_t> threads{0};
};

void Account(RenderContext& c, const KernelResult& r)
{
    if (r.pixels > 0) {
        c.threads.fetch_add(1, std::memory_order_relaxed);
        c.cycles.fetch_add(r.cyclesFound, std::memory_order_relaxed);
    }
}

void RunShare(void* context)
{
    auto* c = static_cast<RenderContext*>(context);
    Account(*c, c->kernel(c->job, nullptr));
}

// Publishes GridOptions::rowsDone from the calling thread each time it takes
// a segment. Segments run row by row through the sorted source rows; all but
// the last `threads` segments taken are counted as done.
struct ProgressShare {
    std::atomic<std::int32_t>* rowsDone = nullptr;
    const std::atomic<std::int32_t>* nextSegment = nullptr;
    std::int32_t segmentCount = 0;
    std::int32_t perRow = 1;
    std::int32_t inFlight = 1;  // segments taken but perhaps not done: a chunk per thread
    std::vector<std::int32_t> rowsThrough;  // [j]: rows of out done with sources 0..j-1

    void Publish() const
    {
        const std::int32_t taken =
            std::min(nextSegment->load(std::memory_order_relaxed), segmentCount);
        const std::int32_t sourcesDone = std::max(0, taken - inFlight) / perRow;
        rowsDone->store(rowsThrough[(std::size_t)sourcesDone], std::memory_order_relaxed);
    }
    static void Taken(void* context) { static_cast<const ProgressShare*>(context)->Publish(); }
};

// The calling thread's side of a render with helpers.
struct CallerShare {
    RenderPool* pool;
    PoolJob* job;
    const KernelJob* kernelJob;
    std::chrono::steady_clock::time_point start;
    std::int64_t segmentWork = 1;  // iterations of a segment at the limit, at least 1
    const ProgressShare* progress = nullptr;
    bool begun = false;
    bool waiting = true;           // helpers not woken yet
    std::int64_t takenAtRead = 0;  // segments taken when the clock was last read

    static void Taken(void* context)
    {
        auto* s = static_cast<CallerShare*>(context);
        if (s->progress)
            s->progress->Publish();
        if (!s->waiting)
            return;
        // The clock is read once the segments taken since the last read
        // bound kReadEvery iterations (a read costs tens of nanoseconds, as
        // much as a few cheap pixels).
        const std::int64_t taken = s->kernelJob->nextSegment->load(std::memory_order_relaxed);
        if ((taken - s->takenAtRead) * s->segmentWork < kReadEvery)
            return;
        s->takenAtRead = taken;
        const auto elapsed = std::chrono::steady_clock::now() - s->start;
        if (elapsed < kWakeAfter)
            return;
        const std::int64_t left = s->kernelJob->segmentCount - taken;
        if (left <= 0 || elapsed * left < kWorthWaking * taken)
            return;
        s->waiting = false;
        s->begun = s->pool->Begin(s->job);
    }
};

// The first pixel of row y of the band `out`.
std::uint32_t* RowPixels(const GridOutput& out, std::int32_t y)
{
    return out.pixels + (std::ptrdiff_t)(y - out.firstRow) * out.strideInPixels;
}

// Limits of 1 or less: every count is max(limit, 0), since the first test is
// made on z = 0 and passes whatever c is, so the band is one colour.
void FillSmallLimit(const GridRequest& request, const GridOutput& out)
{
    const std::int32_t k = std::max(request.maxIter, 0);
    const COLORREF color =
        request.coloring == ColoringMode::Linear
            ? ShadeForCount(k, request.steps, request.outColor)
            : ColorOfCount(request.coloring, k, request.maxIter, request.inColor, request.outColor);
    const std::uint32_t px = StoredPixel(color, out.layout);
    for (std::int32_t y = out.firstRow; y < out.firstRow + out.rowCount; ++y)
        std::fill(RowPixels(out, y), RowPixels(out, y) + request.size, px);
}

// Which rows of the band are computed and which are copied, rows counted
// from out.firstRow.
struct RowPlan {
    std::vector<double> ci;                                     // of every row
    std::vector<std::int32_t> sources;                          // computed, ascending
    std::vector<std::pair<std::int32_t, std::int32_t>> copies;  // (row, source row)
};

// Row copies. The iteration is symmetric under conjugation: for c' = conj(c)
// the orbit has zr' equal to zr and zi' equal to -zi at every step, as values
// (a zero may differ in sign) or both NaN. Each operation keeps that
// relation: rounding to nearest is symmetric about zero, the squares are
// equal, x + 0 = x for x != 0, and NaN operands give NaN. The tests read only
// the values of the squares, so the counts are the same. cr depends only on
// the column, so a row whose ci has the bits of another row's ci up to the
// sign bit has the same counts in every column and is copied from the first
// such row. Nothing else is taken as equal.
RowPlan PlanRows(const GridRequest& request, const GridOutput& out, bool rowCopies)
{
    RowPlan plan;
    plan.ci.resize((std::size_t)out.rowCount);
    for (std::int32_t r = 0; r < out.rowCount; ++r)
        plan.ci[(std::size_t)r] = RowImaginary(out.firstRow + r, request.frame);
    if (!rowCopies) {
        for (std::int32_t r = 0; r < out.rowCount; ++r)
            plan.sources.push_back(r);
        return plan;
    }
    std::vector<std::pair<std::uint64_t, std::int32_t>> keys;  // (|ci| bits, row)
    keys.reserve((std::size_t)out.rowCount);
    for (std::int32_t r = 0; r < out.rowCount; ++r)
        keys.emplace_back(Bits(plan.ci[(std::size_t)r]) & ~(std::uint64_t(1) << 63), r);
    std::sort(keys.begin(), keys.end());
    std::int32_t groupSource = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && keys[i].first == keys[i - 1].first) {
            plan.copies.emplace_back(keys[i].second, groupSource);
        } else {
            groupSource = keys[i].second;
            plan.sources.push_back(groupSource);
        }
    }
    std::sort(plan.sources.begin(), plan.sources.end());
    return plan;
}

// cr of every column.
std::vector<double> ColumnTable(const GridRequest& request)
{
    std::vector<double> columnReal((std::size_t)request.size);
    for (std::int32_t x = 0; x < request.size; ++x)
        columnReal[(std::size_t)x] = ColumnReal(x, request.frame);
    return columnReal;
}

// How many segments each computed row is cut into.
std::int32_t SegmentsPerRow(const GridRequest& request)
{
    const std::int32_t segmentPixels =
        request.maxIter >= 1000 ? kHeavySegmentPixels : kSegmentPixels;
    return (request.size + segmentPixels - 1) / segmentPixels;
}

// The computed rows cut into segments of about equal length, row by row.
std::vector<GridSegment> Segments(const GridRequest& request, const GridOutput& out,
                                  const RowPlan& plan)
{
    const std::int32_t size = request.size;
    const std::int32_t perRow = SegmentsPerRow(request);
    std::vector<GridSegment> segments;
    segments.reserve(plan.sources.size() * (std::size_t)perRow);
    for (std::int32_t r : plan.sources) {
        for (std::int32_t s = 0; s < perRow; ++s) {
            const std::int32_t x0 = (std::int32_t)((std::int64_t)size * s / perRow);
            const std::int32_t x1 = (std::int32_t)((std::int64_t)size * (s + 1) / perRow);
            segments.push_back({plan.ci[(std::size_t)r], RowPixels(out, out.firstRow + r), x0, x1});
        }
    }
    return segments;
}

// The stored pixel of every count 0..limit where that table is small beside
// the pixels computed; empty otherwise (the kernels then shade each pixel,
// or in the modes other than Linear store its count). Smooth has none: its
// colours are not a function of the count.
std::vector<std::uint32_t> ShadeTable(const GridRequest& request, PixelLayout layout,
                                      std::int64_t computedPixels)
{
    std::vector<std::uint32_t> shades;
    if (request.coloring != ColoringMode::Linear) {
        // A palette colour costs about as much as a pixel's colouring pass.
        if (!ColorsByCountOnly(request.coloring) || request.maxIter > 65535 ||
            (std::int64_t)request.maxIter + 1 > computedPixels)
            return shades;
        for (COLORREF c :
             CountColorTable(request.coloring, request.maxIter, request.inColor, request.outColor))
            shades.push_back(StoredPixel(c, layout));
        return shades;
    }
    if ((std::int64_t)request.maxIter + 1 > computedPixels / 64 || request.maxIter > 65535)
        return shades;
    shades.resize((std::size_t)request.maxIter + 1);
    for (std::int32_t k = 0; k <= request.maxIter; ++k)
        shades[(std::size_t)k] =
            StoredPixel(ShadeForCount(k, request.steps, request.outColor), layout);
    return shades;
}

// The kernels' share of a render: the tables and what every pixel needs.
KernelJob JobFor(const GridRequest& request, PixelLayout layout, const GridOptions& options,
                 const std::vector<double>& columnReal, const std::vector<GridSegment>& segments,
                 const std::vector<std::uint32_t>& shades, std::atomic<std::int32_t>* nextSegment)
{
    KernelJob job;
    job.columnReal = columnReal.data();
    job.segments = segments.data();
    job.segmentCount = (std::int32_t)segments.size();
    job.nextSegment = nextSegment;
    const std::int64_t segmentPixels =
        (request.size + SegmentsPerRow(request) - 1) / SegmentsPerRow(request);
    job.chunkSegments = (std::int32_t)std::clamp<std::int64_t>(
        kChunkWork / (segmentPixels * request.maxIter), 1, kMaxChunk);
    job.aloneChunkSegments = (std::int32_t)std::clamp<std::int64_t>(
        kSmallWork / (segmentPixels * request.maxIter), 1, kMaxChunk);
    job.limit = request.maxIter;
    job.steps = request.steps;
    job.outColor = request.outColor;
    job.layout = layout;
    // Orbit repetition is looked for from age kFirstSave (64) on; below
    // twice that nothing could end early enough to pay for the checks.
    job.cycleCheck = options.cycleCheck && request.maxIter >= 128;
    job.shades = shades.empty() ? nullptr : shades.data();
    job.writeCounts = shades.empty() && request.coloring != ColoringMode::Linear &&
                      ColorsByCountOnly(request.coloring);
    job.coloring = request.coloring;
    job.inColor = request.inColor;
    return job;
}

// The kernel of the requested target, or of the widest one this processor
// has where it lacks that one, for `limit`; for Smooth the one that colours
// by the escape z.
KernelFunction ChooseKernel(GridTarget requested, std::int32_t limit, ColoringMode coloring)
{
    const GridTarget target = CpuHas(requested) ? requested : GridTarget::Auto;
    return ColorsByCountOnly(coloring) ? KernelFor(target, limit) : EscapeZKernelFor(target, limit);
}

// Threads for a render of `work` iterations at most, dealt `segmentCount`
// segments.
int ThreadCount(const GridOptions& options, std::int64_t work, std::size_t segmentCount)
{
    // The processors this process may use, read once (a system call).
    static const int usable = UsableProcessors();
    int threads = options.threads > 0 ? options.threads : usable;
    if (work < kSmallWork)
        threads = 1;
    return (int)std::min<std::int64_t>(threads, (std::int64_t)segmentCount);
}

// The progress published while `segments` run on `threads` threads: each
// source row counts with the rows copied from it. Sets the count to 0.
ProgressShare ProgressFor(const GridRequest& request, const RowPlan& plan, const KernelJob& job,
                          int threads, std::atomic<std::int32_t>* rowsDone)
{
    ProgressShare progress;
    progress.rowsDone = rowsDone;
    progress.nextSegment = job.nextSegment;
    progress.segmentCount = job.segmentCount;
    progress.perRow = SegmentsPerRow(request);
    progress.inFlight = threads * job.chunkSegments;
    std::vector<std::int32_t> rowsOf(plan.sources.size(), 1);
    for (const auto& copy : plan.copies) {
        const auto it = std::lower_bound(plan.sources.begin(), plan.sources.end(), copy.second);
        ++rowsOf[(std::size_t)(it - plan.sources.begin())];
    }
    progress.rowsThrough.assign(1, 0);
    for (std::int32_t n : rowsOf)
        progress.rowsThrough.push_back(progress.rowsThrough.back() + n);
    rowsDone->store(0, std::memory_order_relaxed);
    return progress;
}

// Runs the kernel on the calling thread and, where `threads` is more than
// one, on that many threads in all: helpers are woken at once for large
// work, or by the calling thread once the pace so far shows they pay. The
// calling thread publishes `progress` when it is not null.
void RunThreads(RenderContext& context, int threads, std::int64_t work, ProgressShare* progress)
{
    if (threads <= 1) {
        if (progress) {
            const SegmentHook hook{&ProgressShare::Taken, progress};
            Account(context, context.kernel(context.job, &hook));
        } else {
            RunShare(&context);
        }
        return;
    }
    RenderPool& pool = RenderPool::Instance();
    PoolJob job{&RunShare, &context, threads - 1};
    CallerShare caller{&pool, &job, &context.job, std::chrono::steady_clock::now()};
    caller.progress = progress;
    caller.segmentWork = std::max<std::int64_t>(1, work / std::max(context.job.segmentCount, 1));
    if (work >= kLargeWork) {
        caller.waiting = false;
        caller.begun = pool.Begin(&job);
    }
    // Until the helpers are woken, the calling thread takes its segments
    // alone; Begin publishes the counter to them.
    const SegmentHook hook{&CallerShare::Taken, &caller, &caller.waiting};
    Account(context, context.kernel(context.job, &hook));
    if (caller.begun)
        pool.End();
}

// The colouring pass over the computed rows whose pixels hold their counts
// (KernelJob::writeCounts: a count mode without a table), one row per task
// on the render's threads.
struct ColoringPass {
    const GridRequest* request;
    const GridOutput* out;
    const RowPlan* plan;

    static void Row(void* context, std::int32_t index)
    {
        const auto* p = static_cast<const ColoringPass*>(context);
        const GridRequest& r = *p->request;
        const std::int32_t source = p->plan->sources[(std::size_t)index];
        std::uint32_t* row = RowPixels(*p->out, p->out->firstRow + source);
        for (std::int32_t x = 0; x < r.size; ++x)
            row[x] = StoredPixel(ColorOfCount(r.coloring, row[x], r.maxIter, r.inColor, r.outColor),
                                 p->out->layout);
    }
};

// The copied rows, from their computed sources.
void CopyRows(const GridOutput& out, std::int32_t size, const RowPlan& plan)
{
    for (const auto& [row, source] : plan.copies)
        std::memcpy(RowPixels(out, out.firstRow + row), RowPixels(out, out.firstRow + source),
                    (std::size_t)size * sizeof(std::uint32_t));
}

// The whole render, step by step, and what it did.
GridStats Render(const GridRequest& request, const GridOutput& out, const GridOptions& options)
{
    GridStats stats;
    if (request.size <= 0 || out.rowCount <= 0)
        return stats;
    if (request.maxIter <= 1) {
        FillSmallLimit(request, out);
        stats.threadsUsed = 1;
        return stats;
    }
    const RowPlan plan = PlanRows(request, out, options.rowCopies);
    const std::vector<double> columnReal = ColumnTable(request);
    const std::vector<GridSegment> segments = Segments(request, out, plan);
    const std::int64_t computedPixels = (std::int64_t)plan.sources.size() * request.size;
    const std::vector<std::uint32_t> shades = ShadeTable(request, out.layout, computedPixels);

    std::atomic<std::int32_t> nextSegment{0};
    RenderContext context;
    context.job = JobFor(request, out.layout, options, columnReal, segments, shades, &nextSegment);
    context.kernel = ChooseKernel(options.target, request.maxIter, request.coloring);

    const std::int64_t work = computedPixels * request.maxIter;
    const int threads = ThreadCount(options, work, segments.size());
    context.job.threads = threads;
    if (options.rowsDone) {
        ProgressShare progress = ProgressFor(request, plan, context.job, threads, options.rowsDone);
        RunThreads(context, threads, work, &progress);
    } else {
        RunThreads(context, threads, work, nullptr);
    }
    if (context.job.writeCounts) {
        ColoringPass pass{&request, &out, &plan};
        RunPoolTasks((std::int32_t)plan.sources.size(), threads, &ColoringPass::Row, &pass);
    }
    CopyRows(out, request.size, plan);

    stats.cyclesFound = context.cycles.load();
    stats.threadsUsed = context.threads.load();
    stats.copiedRows = (std::int32_t)plan.copies.size();
    return stats;
}

}  // namespace

bool GridTargetSupported(GridTarget target)
{
    return CpuHas(target);
}

GridTarget WidestGridTarget()
{
    if (CpuHas(GridTarget::Avx512))
        return GridTarget::Avx512;
    if (CpuHas(GridTarget::Avx2))
        return GridTarget::Avx2;
    return GridTarget::Sse2;
}

const char* GridTargetName(GridTarget target)
{
    switch (target) {
    case GridTarget::Auto: return "auto";
    case GridTarget::Scalar: return "scalar";
    case GridTarget::Sse2: return "sse2";
    case GridTarget::Avx2: return "avx2";
    case GridTarget::Avx512: return "avx512";
    }
    return "?";
}

int GridVectorsInFlight(GridTarget target, std::int32_t limit)
{
    const bool wide = limit >= kWideFromLimit;
    switch (target == GridTarget::Auto ? WidestGridTarget() : target) {
    case GridTarget::Scalar: return grid_scalar::VectorsInFlight();
    case GridTarget::Sse2: return grid_sse2::VectorsInFlight();
    case GridTarget::Avx2:
        return wide ? grid_avx2::wide::VectorsInFlight() : grid_avx2::narrow::VectorsInFlight();
    case GridTarget::Avx512:
        return wide ? grid_avx512::wide::VectorsInFlight() : grid_avx512::narrow::VectorsInFlight();
    case GridTarget::Auto: break;
    }
    return 0;
}

int GridTargetLanes(GridTarget target)
{
    switch (target == GridTarget::Auto ? WidestGridTarget() : target) {
    case GridTarget::Scalar: return 1;
    case GridTarget::Sse2: return 2;
    case GridTarget::Avx2: return 4;
    case GridTarget::Avx512: return 8;
    case GridTarget::Auto: break;
    }
    return 0;
}

void RenderGrid(const GridRequest& request, const GridOutput& out)
{
    RenderGrid(request, out, GridOptions{});
}

void RenderGrid(const GridRequest& request, const GridOutput& out, const GridOptions& options)
{
    const GridStats stats = Render(request, out, options);
    if (options.stats != nullptr)
        *options.stats = stats;
    if (options.rowsDone != nullptr)
        options.rowsDone->store(std::max(out.rowCount, 0), std::memory_order_relaxed);
}
