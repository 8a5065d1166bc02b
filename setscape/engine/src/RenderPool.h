// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The render's helper threads: created once, on the first render that wants
// them, and asleep between renders. A render publishes one job, the caller
// works on it too, and End() returns only after every helper that entered the
// job has left it, so the render stays synchronous for its caller.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

struct PoolJob {
    void (*run)(void* context) = nullptr;
    void* context = nullptr;
    int helperLimit = 0;  // helpers 0 .. helperLimit-1 may enter
};

class RenderPool {
public:
    // The process's pool, one helper per usable processor but the caller's,
    // started by the first call.
    static RenderPool& Instance();

    int HelperCount() const { return (int)m_threads.size(); }

    // Publishes `job` and wakes the helpers it admits (each woken helper
    // wakes two more, so the caller pays for two wake-ups only). False, and
    // nothing published, while another thread's job is running: that render
    // then runs on its own thread.
    bool Begin(PoolJob* job);
    // Withdraws the job and waits until no helper is inside it.
    void End();

    RenderPool(const RenderPool&) = delete;
    RenderPool& operator=(const RenderPool&) = delete;
    ~RenderPool();

private:
    explicit RenderPool(int helpers);
    void Wake(int helper);
    void HelperMain(int index);

    struct alignas(64) Slot {
        std::atomic<std::uint32_t> wake{0};
    };
    std::unique_ptr<Slot[]> m_slots;
    std::vector<std::thread> m_threads;
    std::atomic<PoolJob*> m_job{nullptr};
    alignas(64) std::atomic<int> m_inFlight{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_busy{false};
};

// Processors this process may run on (its affinity mask), at least 1.
int UsableProcessors();
