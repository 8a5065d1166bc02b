// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bilinear approximation of the perturbed iteration, to skip iterations
// while a pixel's delta is small (deltas in double only). While
// |d| < eps |Z_m| the term d^2 of d <- 2 Z_m d + d^2 + dc lies below
// double's rounding of 2 Z_m d (eps = 2^-53), so the step is the linear
// map d <- A d + B dc with A = 2 Z_m, B = 1; 2^j consecutive steps compose
// into one such map, valid while |d| stays below its radius R. Radii also
// keep |Z + d| below 2 inside the skipped steps, so no escape or rebase
// is skipped.

#include <cstdint>
#include <vector>

namespace deep {

struct BlaStep {
    double ar = 0.0, ai = 0.0;  // A
    double br = 0.0, bi = 0.0;  // B
    double r2 = 0.0;            // R^2: the step holds for |d|^2 < r2
};

struct BlaTable {
    // levels[j][i]: the 2^(kFirstLevel + j) steps from reference index
    // 1 + i * 2^(kFirstLevel + j).
    static constexpr int kFirstLevel = 3;
    std::vector<std::vector<BlaStep>> levels;
    std::int64_t last = 0;   // no step reaches past reference index `last`
    std::int64_t limit = 0;  // ... or past count `limit`
    // The radius squared of the first step from index 1: no step from there
    // holds for a larger delta.
    double FirstR2() const { return levels.empty() || levels[0].empty() ? 0.0 : levels[0][0].r2; }
};

// The table of the orbit Z_0 .. Z_last for pixels with |dc| <= dcMax and
// the iteration limit; false (and no levels) when no step of it could ever
// be taken.
bool BuildBla(const double* z, std::int64_t last, std::int64_t limit, double dcMax,
              BlaTable& table);

// From reference index m (m >= 1), count k and delta d of a pixel with
// delta dc: takes the longest valid step, again and again; returns the
// iterations skipped.
std::int64_t SkipBla(const BlaTable& t, double& dr, double& di, double dcr, double dci,
                     std::int64_t& m, std::int64_t& k);

}  // namespace deep
