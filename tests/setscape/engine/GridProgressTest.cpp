// SPDX-License-Identifier: GPL-3.0-or-later
// The render's count of rows done: polled from another thread while the
// render runs it only grows, stays within the band, ends at the band's rows,
// and asking for it never changes a pixel.

#include "FastGridFixtures.h"
#include "engine/Grid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct ProgressCase {
    const char* name;
    std::int32_t size;
    double scale, cx, cy;
    std::int32_t maxIter;
    std::int32_t firstRow, rowCount;  // the band rendered
};

GridRequest Request(const ProgressCase& c)
{
    return fastgrid::Request(c.size, c.scale, c.cx, c.cy, c.maxIter);
}

std::vector<std::uint32_t> Band(const GridRequest& r, const ProgressCase& c,
                                const GridOptions& options, bool literal = false)
{
    std::vector<std::uint32_t> px((std::size_t)r.size * (std::size_t)c.rowCount, 0xDEADBEEF);
    const GridOutput out{px.data(), r.size, PixelLayout::Argb32, c.firstRow, c.rowCount};
    if (literal)
        RenderGridLiteral(r, out);
    else
        RenderGrid(r, out, options);
    return px;
}

const ProgressCase kCases[] = {
    // Symmetric about the real axis: half the rows are copies.
    {"full view", 200, 2.0, 0.0, 0.0, 300, 0, 200},
    {"full view, a band across the axis", 200, 2.0, 0.0, 0.0, 300, 60, 90},
    {"off the axis", 160, 0.05, -0.743, 0.131, 2000, 0, 160},
    {"limit 1", 100, 2.0, 0.0, 0.0, 1, 10, 50},
    {"one row", 128, 2.0, 0.0, 0.0, 100, 64, 1},
};

TEST(GridProgress, PixelsAreTheSameAndTheCountEndsAtTheBand)
{
    for (const ProgressCase& c : kCases) {
        for (std::int32_t threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << c.name << ", threads " << threads);
            const GridRequest r = Request(c);
            GridOptions plain;
            plain.threads = threads;
            std::atomic<std::int32_t> rows{-7};
            GridOptions counted = plain;
            counted.rowsDone = &rows;
            const auto withCount = Band(r, c, counted);
            EXPECT_EQ(rows.load(), c.rowCount);
            EXPECT_EQ(withCount, Band(r, c, plain));
            if ((std::int64_t)c.size * c.rowCount * c.maxIter <= 20000000) {
                EXPECT_EQ(withCount, Band(r, c, plain, true));
            }
        }
    }
}

// A render long enough to be watched: the count seen from another thread
// never falls, never passes the band, and is seen between its ends.
TEST(GridProgress, CountGrowsWhileTheRenderRuns)
{
    const ProgressCase c{"heavy", 256, 0.01, -0.7436, 0.1318, 20000, 0, 256};
    const GridRequest r = Request(c);
    for (std::int32_t threads : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "threads " << threads);
        // A loaded machine may not run the poller at all during one render:
        // renders repeat until it saw a count between the ends, each one
        // checked in full.
        bool between = false;
        for (int attempt = 0; attempt < 50 && !between; ++attempt) {
            std::atomic<std::int32_t> rows{0};
            std::atomic<bool> polling{false};
            std::atomic<bool> running{true};
            // Every value the poller saw, in order, each once.
            std::vector<std::int32_t> seen;
            std::thread poller([&] {
                polling = true;
                while (running.load()) {
                    const std::int32_t v = rows.load(std::memory_order_relaxed);
                    if (seen.empty() || v != seen.back())
                        seen.push_back(v);
                    std::this_thread::yield();
                }
            });
            while (!polling.load())
                std::this_thread::yield();
            GridOptions options;
            options.threads = threads;
            options.rowsDone = &rows;
            Band(r, c, options);
            running = false;
            poller.join();
            ASSERT_EQ(rows.load(), c.rowCount);
            for (std::size_t i = 0; i < seen.size(); ++i) {
                ASSERT_GE(seen[i], 0);
                ASSERT_LE(seen[i], c.rowCount);
                if (i > 0) {
                    ASSERT_GE(seen[i], seen[i - 1]) << "at change " << i;
                }
                between = between || (seen[i] > 0 && seen[i] < c.rowCount);
            }
        }
        EXPECT_TRUE(between) << "no count between 0 and " << c.rowCount << " in 50 renders";
    }
}

}  // namespace
