// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled for the x86-64 baseline and called by every kernel, so that
// every target skips with the same roundings.
#include "DeepBla.h"

#include <algorithm>
#include <cmath>

namespace deep {

namespace {

constexpr double kEpsilon = 0x1p-53;

// The single step at index m.
BlaStep Single(const double* z, std::int64_t m)
{
    const double zr = z[2 * m], zi = z[2 * m + 1];
    const double az = std::sqrt(zr * zr + zi * zi);
    const double r = std::max(0.0, std::min(kEpsilon * az, 2.0 - az));
    return {2.0 * zr, 2.0 * zi, 1.0, 0.0, r * r};
}

// x then y.
BlaStep Merge(const BlaStep& x, const BlaStep& y, double dcMax)
{
    BlaStep s;
    s.ar = y.ar * x.ar - y.ai * x.ai;
    s.ai = y.ar * x.ai + y.ai * x.ar;
    s.br = (y.ar * x.br - y.ai * x.bi) + y.br;
    s.bi = (y.ar * x.bi + y.ai * x.br) + y.bi;
    const double ax = std::sqrt(x.ar * x.ar + x.ai * x.ai);
    const double bx = std::sqrt(x.br * x.br + x.bi * x.bi);
    const double ry = (std::sqrt(y.r2) - bx * dcMax) / ax;
    const double r = std::max(0.0, std::min(std::sqrt(x.r2), ry));
    s.r2 = r * r;
    return s;
}

}  // namespace

bool BuildBla(const double* z, std::int64_t last, std::int64_t limit, double dcMax, BlaTable& table)
{
    table.levels.clear();
    table.last = last;
    table.limit = limit;
    // Pairs of steps from index 1 up to last, then each level from the one below.
    std::vector<BlaStep> below;
    for (std::int64_t m = 1; m + 2 <= last; m += 2)
        below.push_back(Merge(Single(z, m), Single(z, m + 1), dcMax));
    bool any = false;
    for (int level = 2; below.size() >= 2; ++level) {
        std::vector<BlaStep> merged(below.size() / 2);
        for (std::size_t i = 0; i < merged.size(); ++i) {
            merged[i] = Merge(below[2 * i], below[2 * i + 1], dcMax);
            any = any || (level >= BlaTable::kFirstLevel && merged[i].r2 > 0.0);
        }
        below = std::move(merged);
        if (level >= BlaTable::kFirstLevel)
            table.levels.push_back(below);
    }
    if (!any)
        table.levels.clear();
    return any;
}

std::int64_t SkipBla(const BlaTable& table, double& dr, double& di, double dcr, double dci,
                     std::int64_t& m, std::int64_t& k)
{
    std::int64_t skipped = 0;
    for (;;) {
        const double dd = dr * dr + di * di;
        const BlaStep* step = nullptr;
        std::int64_t length = 0;
        for (int j = (int)table.levels.size() - 1; j >= 0 && step == nullptr; --j) {
            const int shift = BlaTable::kFirstLevel + j;
            length = std::int64_t{1} << shift;
            const std::int64_t i = (m - 1) >> shift;
            if (((m - 1) & (length - 1)) != 0 || m + length > table.last ||
                k + length > table.limit || i >= (std::int64_t)table.levels[(std::size_t)j].size())
                continue;
            const BlaStep& s = table.levels[(std::size_t)j][(std::size_t)i];
            if (dd < s.r2)
                step = &s;
        }
        if (step == nullptr)
            return skipped;
        const double nr = (step->ar * dr - step->ai * di) + (step->br * dcr - step->bi * dci);
        const double ni = (step->ar * di + step->ai * dr) + (step->br * dci + step->bi * dcr);
        dr = nr;
        di = ni;
        m += length;
        k += length;
        skipped += length;
    }
}

}  // namespace deep
