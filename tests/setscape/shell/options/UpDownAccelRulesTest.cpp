// SPDX-License-Identifier: GPL-3.0-or-later
// The acceleration of a held up-down control as a rule: the step for the
// time held, and accelerated steps that stop on the range's bounds.
#include "options/OptionsRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

using namespace options;

namespace {

TEST(UpDownAccelStep, OneThenFiveAfterTwoSecondsThenTwentyAfterFive)
{
    const struct {
        std::int64_t heldMs;
        int step;
    } cases[] = {{std::numeric_limits<std::int64_t>::min(), 1},
                 {-1, 1},
                 {0, 1},
                 {100, 1},
                 {1999, 1},
                 {2000, 5},
                 {3500, 5},
                 {4999, 5},
                 {5000, 20},
                 {3600 * 1000, 20},
                 {std::numeric_limits<std::int64_t>::max(), 20}};
    for (const auto& c : cases)
        EXPECT_EQ(UpDownAccelStep(c.heldMs), c.step) << c.heldMs << " ms";
}

TEST(UpDownAccelStep, AcceleratedStepsStopOnTheBound)
{
    const struct {
        int text;
        std::int64_t heldMs;
        int direction;
        FieldRange range;
        int result;
    } cases[] = {
        {32760, 6000, +1, kMaxIterRange, 32767},  {32747, 6000, +1, kMaxIterRange, 32767},
        {32746, 6000, +1, kMaxIterRange, 32766},  {32765, 2500, +1, kMaxIterRange, 32767},
        {15, 6000, -1, kMaxIterRange, 1},         {3, 2500, -1, kZoomRateRange, 1},
        {48, 2500, +1, kZoomRateRange, 50},       {1000, 6000, +1, kScreenSizeRange, 1020},
        {1010, 6000, +1, kScreenSizeRange, 1024}, {140, 6000, -1, kScreenSizeRange, 128},
    };
    for (const auto& c : cases) {
        std::optional<int> position;
        EXPECT_EQ(UpDownStep(c.text, c.direction * UpDownAccelStep(c.heldMs), c.range, position),
                  c.result)
            << c.text << " held " << c.heldMs << " ms";
    }
}

}  // namespace
