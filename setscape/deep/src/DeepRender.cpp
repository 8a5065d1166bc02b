// SPDX-License-Identifier: GPL-3.0-or-later
#include "deep/DeepRender.h"

#include "DeepKernel.h"
#include "DeepReference.h"
#include "DeepWide.h"
#include "engine/PoolTasks.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <mpfr.h>

namespace {

using deep::PixelJob;
using deep::PixelTally;

constexpr std::int32_t kMaxEdge = 65536;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
constexpr std::int64_t kMinExponent = -1'000'000;  // half-widths from 2^-1000001
constexpr std::int64_t kMaxExponent = 17;          // below 2^17
constexpr std::int64_t kDoubleDeltasFrom = -899;   // exponent: half-widths from 2^-900

// Brings the scale to the one form that the exponent limits and SameScale rely on. A zero,
// negative, infinite or NaN mantissa returns false and leaves s as it was.
bool Normalise(DeepScale& s)
{
    if (!std::isfinite(s.mantissa) || !(s.mantissa > 0.0))
        return false;
    const deep::Complex c = deep::Normalised(s.mantissa, 0.0, s.exponent);
    s = {c.re, c.e};
    return true;
}

DeepScale FromMpfr(mpfr_t x)
{
    if (!mpfr_number_p(x) || mpfr_zero_p(x))
        return {};
    long e = 0;
    const double m = mpfr_get_d_2exp(&e, x, MPFR_RNDN);
    return {m, (std::int64_t)e};
}

// Returns null when the view is usable, otherwise a fixed message. On success s holds the
// normalised half-width, which the later steps use instead of the one in the view.
const char* CheckView(const DeepView& v, std::int32_t width, DeepScale& s)
{
    // Two pixels is the least width for which width / 2, the divisor of every pixel offset, is not
    // zero.
    if (width < 2 || width > kMaxEdge)
        return "The picture must be 2 to 65536 pixels wide and 1 to 65536 high.";
    if (v.limit < 0 || v.limit > kDeepMaxIterations)
        return "The iteration limit must be 0 to 10000000.";
    s = v.halfWidth;
    if (!Normalise(s))
        return "The half-width must be a positive finite number.";
    if (s.exponent < kMinExponent || s.exponent > kMaxExponent)
        return "The half-width must lie between 2^-1000001 and 2^16.";
    if (!deep::IsDecimalText(v.centreRe) || !deep::IsDecimalText(v.centreIm))
        return "The centre must be two decimal numbers.";
    return nullptr;
}

// The view, the picture and the band; `rows` is the band's row count.
const char* CheckRequest(const DeepRequest& r, DeepScale& s, std::int32_t& rows)
{
    if (r.width < 2 || r.width > kMaxEdge || r.height < 1 || r.height > kMaxEdge)
        return "The picture must be 2 to 65536 pixels wide and 1 to 65536 high.";
    if (r.firstRow < 0 || r.firstRow >= r.height)
        return "The band's first row must lie inside the picture.";
    if (r.rowCount < 1)
        return "The band must have at least one row.";
    rows = r.rowCount == kDeepToTheBottom ? r.height - r.firstRow : r.rowCount;
    if (rows > r.height - r.firstRow)
        return "The band reaches below the picture's last row.";
    // The product needs 64 bits, as 65536 * 65536 is 2^32. A band of 65536 by 1024 is exactly 2^26
    // and still passes.
    if ((std::int64_t)r.width * rows > kMaxPixels)
        return "The picture (or band) has more than 2^26 pixels.";
    return CheckView(r.view, r.width, s);
}

// Exact comparison of the fields is enough only because both sides have been through Normalise;
// otherwise equal values could be held as different pairs.
bool SameScale(const DeepScale& a, const DeepScale& b)
{
    return a.mantissa == b.mantissa && a.exponent == b.exponent;
}

// Whether `ref` was made for this view and width (s: the normalised half-width).
bool Matches(const DeepReference& ref, const DeepRequest& r, const DeepScale& s)
{
    // The centre is compared as text, so "0.5" and "0.50" do not match. The height, band and
    // target are left out because the orbit does not depend on them; one reference serves several
    // bands of a picture.
    return ref.width == r.width && ref.limit == r.view.limit && SameScale(ref.halfWidth, s) &&
           ref.centreRe == r.view.centreRe && ref.centreIm == r.view.centreIm;
}

// Expects s normalised and the view already passed by CheckView. On failure it sets error and
// returns null; on success error is left alone.
std::shared_ptr<const DeepReference> MakeReference(const DeepView& view, std::int32_t width,
                                                   const DeepScale& s, const char*& error)
{
    auto ref = std::make_shared<DeepReference>();
    ref->centreRe = view.centreRe;
    ref->centreIm = view.centreIm;
    ref->halfWidth = s;
    ref->limit = view.limit;
    ref->width = width;
    ref->wide = s.exponent < kDoubleDeltasFrom;
    ref->precisionBits = DeepPrecisionBits(s, width);
    // CheckView has already accepted both texts, so the one failure left is a centre that is not
    // finite as a double.
    if (!deep::ComputeReferenceOrbit(view.centreRe, view.centreIm, view.limit, ref->precisionBits,
                                     ref->wide, ref->orbit)) {
        error = "The centre lies beyond the range of double.";
        return nullptr;
    }
    return ref;
}

// The state shared by all tasks of one band. Tasks read the plain fields, add to the atomics and
// write pixels of their own rows only, so no lock is needed. It lives on RenderBand's stack while
// the pool runs.
struct RenderShare {
    PixelJob job;
    const deep::ReferenceOrbit* orbit = nullptr;
    deep::DeepKernelFunction kernel = nullptr;  // null: the extended form
    std::int32_t rowsPerTask = 1;
    std::int32_t firstRow = 0;  // of the band
    std::int32_t endRow = 0;
    const std::atomic<bool>* cancel = nullptr;
    std::atomic<std::int32_t>* rowsDone = nullptr;
    std::atomic<std::int64_t> rebases{0};
    std::atomic<std::int64_t> iterations{0};
    std::atomic<std::int64_t> skipped{0};
    std::atomic<bool> stopped{false};

    static void Task(void* context, std::int32_t index)
    {
        auto* s = static_cast<RenderShare*>(context);
        // Cancelling is polled once per task: a task already running finishes its rows, and later
        // ones return here, leaving their pixels at count -1.
        if (s->cancel != nullptr && s->cancel->load(std::memory_order_relaxed)) {
            s->stopped.store(true, std::memory_order_relaxed);
            return;
        }
        const std::int32_t y0 = s->firstRow + index * s->rowsPerTask;
        // The last task may be shorter. With rows 100 to 119 and 8 rows per task, index 2 covers
        // 116 up to endRow 120, not 124.
        const std::int32_t y1 = std::min(s->endRow, y0 + s->rowsPerTask);
        // Indices count from the top of the whole picture, not the band; job.firstPixel is
        // subtracted when a pixel is stored.
        const std::int64_t first = (std::int64_t)y0 * s->job.width;
        const std::int64_t end = (std::int64_t)y1 * s->job.width;
        const PixelTally t = s->kernel != nullptr ? s->kernel(s->job, first, end)
                                                  : deep::RunWide(s->job, *s->orbit, first, end);
        s->rebases.fetch_add(t.rebases, std::memory_order_relaxed);
        s->iterations.fetch_add(t.iterations, std::memory_order_relaxed);
        s->skipped.fetch_add(t.skipped, std::memory_order_relaxed);
        if (s->rowsDone != nullptr)
            s->rowsDone->fetch_add(y1 - y0, std::memory_order_relaxed);
    }
};

// Auto is resolved first, then an unsupported target drops straight to scalar, not to the next
// narrower set.
deep::DeepKernelFunction KernelFor(GridTarget target)
{
    if (target == GridTarget::Auto)
        target = WidestGridTarget();
    if (!GridTargetSupported(target))
        target = GridTarget::Scalar;
    switch (target) {
    case GridTarget::Avx512: return &deep::deep_avx512::Run;
    case GridTarget::Avx2: return &deep::deep_avx2::Run;
    default: return &deep::deep_scalar::Run;
    }
}

double SecondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void RunTasks(std::int32_t threadsAsked, std::int32_t width, RenderShare& share)
{
    // Tasks of whole rows, about 4096 pixels each, at least 16 per thread where the band allows.
    const std::int32_t height = share.endRow - share.firstRow;
    // The 64 only sizes the tasks when no thread count is given; the pool still receives the
    // caller's own value.
    const std::int32_t threads = threadsAsked > 0 ? threadsAsked : 64;
    std::int32_t rows = std::max<std::int32_t>(1, 4096 / width);
    const std::int32_t tasksWanted = threads * 16;
    // Too few tasks means smaller ones. At 1000 by 600 pixels, 4 rows each make 150 tasks, enough
    // for 8 threads (128). With no count given 1024 are wanted, 600 / 1024 is 0, and the floor of
    // 1 row makes 600 tasks.
    if ((height + rows - 1) / rows < tasksWanted)
        rows = std::max<std::int32_t>(1, height / tasksWanted);
    share.rowsPerTask = rows;
    const std::int32_t tasks = (height + rows - 1) / rows;
    RunPoolTasks(tasks, threadsAsked, &RenderShare::Task, &share);
}

// The largest |dc| of the picture's pixels, rounded up.
double LargestDelta(const DeepScale& s, std::int32_t width, std::int32_t height)
{
    const std::int32_t hw = width / 2, hh = height / 2;
    // Row 0 lies hh above the centre and the last row height - 1 - hh below it; the larger counts.
    // Horizontally the left column is the farthest, at exactly 1, hence the 1.0 under the root.
    // For 1000 by 600, qi is 0.6 and the root about 1.166.
    const double qi = (double)std::max(hh, height - 1 - hh) / (double)hw;
    // The last factor outweighs the rounding of the steps before it, so the result stays an upper
    // bound for BuildBla.
    return s.mantissa * deep::TwoTo(s.exponent) * std::sqrt(1.0 + qi * qi) * (1.0 + 0x1p-40);
}

// The band's pixels against `ref`; result.pixels already sized.
void RenderBand(const DeepRequest& request, const DeepReference& ref, std::int32_t rows,
                DeepResult& result)
{
    const deep::ReferenceOrbit& orbit = ref.orbit;
    RenderShare share;
    share.job.ref = orbit.z.data();
    share.job.refLast = orbit.last();
    share.job.limit = request.view.limit;
    share.job.width = request.width;
    share.job.hw = request.width / 2;
    share.job.hh = request.height / 2;
    share.job.s = ref.halfWidth;
    share.job.centreRe = orbit.centreRe;
    share.job.centreIm = orbit.centreIm;
    share.job.pixels = result.pixels.data();
    share.job.firstPixel = (std::int64_t)request.firstRow * request.width;
    share.orbit = &orbit;
    // A null kernel sends Task to RunWide, which reads orbit.wide; those values exist only when
    // the reference was made with wide set.
    share.kernel = ref.wide ? nullptr : KernelFor(request.target);
    // The job keeps a pointer to this table, so it must outlive RunTasks. It is attached only if
    // BuildBla succeeds, and is not built for the extended form.
    deep::BlaTable bla;
    if (!ref.wide &&
        deep::BuildBla(orbit.z.data(), orbit.last(), request.view.limit,
                       LargestDelta(ref.halfWidth, request.width, request.height), bla))
        share.job.bla = &bla;
    share.firstRow = request.firstRow;
    share.endRow = request.firstRow + rows;
    share.cancel = request.cancel;
    share.rowsDone = request.rowsDone;
    RunTasks(request.threads, request.width, share);
    result.stats.rebases = share.rebases.load();
    result.stats.iterations = share.iterations.load();
    result.stats.skipped = share.skipped.load();
    // True only if some task saw the flag and skipped its rows; a cancel that arrives after the
    // last task has started is not reported.
    result.cancelled = share.stopped.load();
}

}  // namespace

// Computes mantissa * 10^exp10 in MPFR, so the result may lie far outside the range of double: 5
// and -3 give 0.64 * 2^-7. Unusable input gives an empty scale.
DeepScale DeepScaleFromDecimal(double mantissa, std::int64_t exp10)
{
    if (!std::isfinite(mantissa) || !(mantissa > 0.0) || exp10 < -400'000'000 ||
        exp10 > 400'000'000)
        return {};
    mpfr_t m, p, r;
    mpfr_init2(m, 53);
    // The power gets 128 bits so that its rounding error stays far below the 53 bits kept in r.
    mpfr_init2(p, 128);
    mpfr_init2(r, 53);
    mpfr_set_d(m, mantissa, MPFR_RNDN);
    mpfr_set_ui(p, 10, MPFR_RNDN);
    mpfr_pow_si(p, p, (long)exp10, MPFR_RNDN);
    mpfr_mul(r, m, p, MPFR_RNDN);
    const DeepScale s = FromMpfr(r);
    // The argument list is variadic and ends at a null of pointer type, hence the cast.
    mpfr_clears(m, p, r, (mpfr_ptr) nullptr);
    return s;
}

bool DeepScaleFromText(const std::string& text, DeepScale& out)
{
    // Empty text already fails IsDecimalText, so text[0] exists. Any minus sign is refused, "-0"
    // included.
    if (!deep::IsDecimalText(text) || text[0] == '-')
        return false;
    mpfr_t r;
    mpfr_init2(r, 53);
    mpfr_set_str(r, text.c_str(), 10, MPFR_RNDN);
    const DeepScale s = FromMpfr(r);
    mpfr_clear(r);
    // Catches a written zero as well as values beyond MPFR's own range. out is not touched on
    // failure.
    if (s.mantissa == 0.0)
        return false;
    out = s;
    return true;
}

// Gives the orbit 64 bits below the pixel spacing. For a half-width of 2^-100 (exponent -99) and
// width 1920, hw = 960 needs 10 bits, so the result is 64 + 10 + 1 + 99 = 174, against a spacing
// near 2^-110. Wide views and invalid scales get 64.
std::int64_t DeepPrecisionBits(const DeepScale& halfWidth, std::int32_t width)
{
    DeepScale s = halfWidth;
    if (!Normalise(s))
        return 64;
    std::int64_t hwBits = 0;  // ceil(log2(hw))
    while ((std::int64_t{1} << hwBits) < std::max(1, width / 2))
        ++hwBits;
    return std::max<std::int64_t>(64, 64 + hwBits + 1 - s.exponent);
}

// The offset of a pixel from the centre, by the same formula as the renderer. Both axes divide by
// hw, which keeps pixels square, and y is flipped because rows run downwards. At 1000 by 600,
// pixel (750, 150) lies at 0.5 and 0.3 half-widths.
DeepDelta DeepPixelDelta(const DeepScale& halfWidth, std::int32_t width, std::int32_t height,
                         std::int32_t x, std::int32_t y)
{
    DeepScale s = halfWidth;
    const std::int32_t hw = width / 2, hh = height / 2;
    if (!Normalise(s) || hw < 1)
        return {};
    const double qr = (double)(x - hw) / (double)hw;
    const double qi = (double)(hh - y) / (double)hw;
    const deep::Complex re = deep::Normalised(s.mantissa * qr, 0.0, s.exponent);
    const deep::Complex im = deep::Normalised(s.mantissa * qi, 0.0, s.exponent);
    // A zero part, as on the centre row or column, carries the internal kZeroExponent; callers get
    // exponent 0 instead.
    return {{re.re, re.e == deep::kZeroExponent ? 0 : re.e},
            {im.re, im.e == deep::kZeroExponent ? 0 : im.e}};
}

// Makes an orbit that can be passed to several RenderDeep calls. Returns null on failure, and
// writes error only then and only if it is given.
std::shared_ptr<const DeepReference> MakeDeepReference(const DeepView& view, std::int32_t width,
                                                       std::string* error)
{
    DeepScale s;
    const char* message = CheckView(view, width, s);
    std::shared_ptr<const DeepReference> ref;
    if (message == nullptr)
        ref = MakeReference(view, width, s, message);
    if (message != nullptr && error != nullptr)
        *error = message;
    return ref;
}

DeepResult RenderDeep(const DeepRequest& request)
{
    const auto t0 = std::chrono::steady_clock::now();
    DeepResult result;
    DeepScale s;
    std::int32_t rows = 0;
    const char* error = CheckRequest(request, s, rows);
    // s is valid for the comparison only once CheckRequest has passed, so the error test must come
    // first.
    if (error == nullptr && request.reference != nullptr &&
        !Matches(*request.reference, request, s))
        error = "The reference orbit was made for another view or picture width.";
    // This copy of the pointer keeps the orbit alive until the render ends.
    std::shared_ptr<const DeepReference> ref = request.reference;
    if (error == nullptr && ref == nullptr) {
        ref = MakeReference(request.view, request.width, s, error);
        result.stats.referenceSeconds = SecondsSince(t0);
    }
    if (error != nullptr) {
        result.error = error;
        return result;
    }
    result.stats.extendedExponent = ref->wide;
    result.stats.precisionBits = ref->precisionBits;
    result.stats.referenceLength = ref->orbit.last();
    result.pixels.assign((std::size_t)request.width * (std::size_t)rows, DeepPixel{});
    // -1 marks a pixel not computed, which tells the rows skipped by a cancel from finished ones.
    for (DeepPixel& p : result.pixels)
        p.count = -1;
    RenderBand(request, *ref, rows, result);
    // Also set after a cancel, so callers must look at cancelled before taking the picture as
    // complete.
    result.ok = true;
    result.stats.totalSeconds = SecondsSince(t0);
    return result;
}
