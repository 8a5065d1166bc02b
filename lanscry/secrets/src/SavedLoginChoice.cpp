// SPDX-License-Identifier: GPL-3.0-or-later
#include "secrets/SavedLoginChoice.h"

#include <tuple>

int ChooseSavedLogin(const std::vector<SavedLoginCandidate>& candidates)
{
    int best = -1;
    const auto key = [](const SavedLoginCandidate& c) {
        // Smaller is better in every field.
        return std::make_tuple(c.spelling, c.forShare ? 1 : 0, ~c.modified, c.user);
    };
    for (int i = 0; i < (int)candidates.size(); ++i)
        if (best < 0 || key(candidates[i]) < key(candidates[best]))
            best = i;
    return best;
}
