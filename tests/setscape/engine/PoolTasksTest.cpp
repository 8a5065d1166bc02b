// SPDX-License-Identifier: GPL-3.0-or-later
// Tasks on the render's threads: every index runs once, on no more threads
// than asked, on several when asked for several, and a call made while the
// helpers are taken (from inside a task) runs on its own thread.
#include "engine/PoolTasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Record {
    std::vector<std::atomic<int>> runs;
    std::mutex lock;
    std::set<std::thread::id> threads;
    bool waitForSecondThread = false;
    bool sawSecondThread = false;

    explicit Record(std::int32_t count) : runs((std::size_t)count) {}

    static void Task(void* context, std::int32_t i)
    {
        auto& r = *static_cast<Record*>(context);
        r.runs[(std::size_t)i].fetch_add(1);
        {
            const std::lock_guard<std::mutex> hold(r.lock);
            r.threads.insert(std::this_thread::get_id());
        }
        if (i != 0 || !r.waitForSecondThread)
            return;
        // The first task holds its thread until another thread has taken a
        // task (generous bound: the machine may be loaded).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                const std::lock_guard<std::mutex> hold(r.lock);
                if (r.threads.size() > 1) {
                    r.sawSecondThread = true;
                    return;
                }
            }
            std::this_thread::yield();
        }
    }
};

TEST(PoolTasks, EveryIndexOnceOnTheThreadsAskedFor)
{
    const struct {
        std::int32_t count, threads;
    } cases[] = {{0, 0},    {1, 1},     {1, 15}, {7, 1}, {1000, 1},
                 {1000, 2}, {1000, 15}, {3, 0},  {64, 4}};
    for (const auto& c : cases) {
        Record r(c.count);
        r.waitForSecondThread = c.threads >= 2 && c.count >= 2;
        RunPoolTasks(c.count, c.threads, &Record::Task, &r);
        for (std::int32_t i = 0; i < c.count; ++i)
            ASSERT_EQ(r.runs[(std::size_t)i].load(), 1)
                << "index " << i << " of " << c.count << " on " << c.threads;
        if (c.threads == 1) {
            EXPECT_EQ(r.threads, std::set<std::thread::id>{std::this_thread::get_id()});
        }
        if (c.threads > 0) {
            EXPECT_LE(r.threads.size(), (std::size_t)c.threads);
        }
        EXPECT_EQ(r.sawSecondThread, r.waitForSecondThread) << c.count << " on " << c.threads;
    }
}

TEST(PoolTasks, ACallWhileTheHelpersAreTakenRunsOnItsOwnThread)
{
    // Each outer task, on a helper or on the caller, asks for all threads
    // again; the helpers are taken, so its tasks run where it runs.
    struct Outer {
        std::vector<std::unique_ptr<Record>> inner;
        std::vector<std::thread::id> where;
        static void Task(void* context, std::int32_t i)
        {
            auto& o = *static_cast<Outer*>(context);
            o.where[(std::size_t)i] = std::this_thread::get_id();
            RunPoolTasks(50, 15, &Record::Task, o.inner[(std::size_t)i].get());
        }
    } outer;
    for (int i = 0; i < 4; ++i)
        outer.inner.push_back(std::make_unique<Record>(50));
    outer.where.resize(4);
    RunPoolTasks(4, 4, &Outer::Task, &outer);
    for (std::size_t i = 0; i < 4; ++i) {
        for (const auto& runs : outer.inner[i]->runs)
            ASSERT_EQ(runs.load(), 1);
        EXPECT_EQ(outer.inner[i]->threads, std::set<std::thread::id>{outer.where[i]});
    }
}

}  // namespace
