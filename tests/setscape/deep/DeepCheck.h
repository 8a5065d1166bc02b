// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The deep renderer's pixels against direct MPFR iteration: a fixed sample
// of a view's pixels, each computed at p and at 2p bits (p the renderer's
// own precision); only pixels on which the two agree are judged.

#include "deep/DeepRender.h"

#include <cstdint>
#include <string>

struct DeepCase {
    std::string name;
    std::string centreRe;
    std::string centreIm;
    std::int64_t exp10 = 0;  // half-width 10^exp10
    std::int64_t limit = 0;
    std::int32_t size = 0;  // square picture
    // The 64 x 64 patch's centre in half-widths from the view's centre (the
    // test views put a minibrot's nucleus there).
    double patchRe = 0.0;
    double patchIm = 0.0;
};

struct DeepFigures {
    std::int64_t sampled = 0;
    std::int64_t judged = 0;  // the p and 2p references agree
    std::int64_t exact = 0;
    std::int64_t maxDifference = 0;
    std::int64_t largestWrongPatch = 0;  // pixels, 8-connected among the sample
    std::int64_t rebases = 0;
    std::int64_t iterations = 0;      // the whole picture's pixel-iterations
    std::int64_t skipped = 0;         // of those, skipped by the approximation
    std::int64_t distinctCounts = 0;  // among the judged reference counts
    bool extendedExponent = false;
    double referenceSeconds = 0.0;
    double deepSeconds = 0.0;
    std::string firstWrong;  // "x,y deep ref" of one wrong pixel, for messages
};

struct DeepCheckOptions {
    std::int32_t randomPixels = 4096;
    std::int32_t patchEdge = 64;  // the patch is patchEdge x patchEdge pixels
    std::int32_t threads = 0;     // the reference's threads; 0: all processors
    GridTarget target = GridTarget::Auto;
};

DeepFigures CheckDeepCase(const DeepCase& c, const DeepCheckOptions& options = {});

// One line per case: name, pixels judged, % exact, max difference, largest wrong patch, times.
std::string DescribeFigures(const DeepCase& c, const DeepFigures& f);

// The limits the renderer must meet: 99.9 % exact, no count off by more than 1,
// no wrong patch above 4 pixels, and at least 90 % of the sample judged.
bool MeetsLimits(const DeepFigures& f);
