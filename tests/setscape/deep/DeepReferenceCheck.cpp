// SPDX-License-Identifier: GPL-3.0-or-later
// deep_reference_check [--threads N] [NAME...]: the deep renderer's pixels
// against direct MPFR iteration on the test views (all, or those whose name
// contains a NAME), one line of figures each. Exit status 1 when a view
// misses the limits of MeetsLimits.

#include "DeepViews.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    DeepCheckOptions options;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--threads" && i + 1 < argc)
            options.threads = std::atoi(argv[++i]);
        else
            names.push_back(a);
    }
    int status = 0;
    for (const DeepCase& c : DeepViews()) {
        bool wanted = names.empty();
        for (const std::string& n : names)
            wanted = wanted || c.name.find(n) != std::string::npos;
        if (!wanted)
            continue;
        const DeepFigures f = CheckDeepCase(c, options);
        const bool met = MeetsLimits(f);
        std::printf("%s  %s\n", DescribeFigures(c, f).c_str(), met ? "met" : "NOT MET");
        if (!met) {
            std::printf("  e.g. %s\n", f.firstWrong.c_str());
            status = 1;
        }
        std::fflush(stdout);
    }
    return status;
}
