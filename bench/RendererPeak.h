// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Instruction-throughput probes behind the renderer benchmark's peak figure.

#include "engine/Grid.h"

struct PeakProbe {
    double addLanesPerSecond = 0;          // independent vector additions, lanes per second
    double mulLanesPerSecond = 0;          // independent vector multiplications
    double dependentAddsPerSecond = 0;     // one chain of scalar double additions
    double dependentIntAddsPerSecond = 0;  // one chain of integer additions: the clock
    double arithmeticOnlyPerSecond = 0;    // the iteration's arithmetic without its test, 8 vectors
    // The same with kVectorCounts[k] independent vectors, iterations per second.
    static constexpr int kVectorCounts[3] = {4, 6, 8};
    double arithmeticPerSecond[3] = {0, 0, 0};
    int lanes = 0;
};

// Measures on the calling thread with the widest vectors of `target`.
PeakProbe ProbePeak(GridTarget target);
// The sum of the addition rates of `threads` threads probing at once (the
// clock of a processor may drop when all its cores are busy).
double ProbeAllCoreAdds(GridTarget target, int threads);
// The iteration's arithmetic alone (no test, no branch) on `threads` threads
// at once: all their iterations over the time from the first start to the
// last end, as a render is timed.
double ProbeAllCoreArithmetic(GridTarget target, int threads);
