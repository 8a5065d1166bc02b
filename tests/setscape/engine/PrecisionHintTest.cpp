// SPDX-License-Identifier: GPL-3.0-or-later
// The hint that doubles have run out: adjacent pixels with the renderer's
// same cr or ci, at the depths where the picture starts to streak.
#include "engine/PrecisionHint.h"
#include "engine/EscapeTime.h"

#include <gtest/gtest.h>

namespace {

TEST(PrecisionHint, AdjacentPixelsWithOneValueAreFound)
{
    const struct {
        const char* what;
        double scale, centerX, centerY;
        int size;
        bool runOut;
    } cases[] = {
        {"the full view", 2.0, 0.0, 0.0, 400, false},
        {"4e-14 clean", 4e-14, -0.75, 0.1, 400, false},
        {"4e-16 streaks", 4e-16, -0.75, 0.1, 400, true},
        {"4e-16 in a small picture", 4e-16, -0.75, 0.1, 128, true},
        {"the origin keeps its digits", 4e-16, 0.0, 0.0, 400, false},
        {"rows only", 4e-16, 0.0, -0.75, 400, true},
        {"columns only", 4e-16, -0.75, 0.0, 400, true},
        {"far from zero sooner", 4e-14, -1.75, 0.0, 1024, true},
    };
    for (const auto& c : cases) {
        const FrameValues f = ComputeFrameValues(c.size / 2, c.scale, c.centerX, c.centerY);
        EXPECT_EQ(DoublesRunOut(f, c.size), c.runOut) << c.what;
    }
}

}  // namespace
