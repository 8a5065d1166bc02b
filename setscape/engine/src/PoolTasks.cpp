// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PoolTasks.h"

#include "RenderPool.h"

#include <algorithm>
#include <atomic>

namespace {

// The work that the calling thread and the pool's helpers share. Each draws indices from the one
// counter `next`, so no index goes to two threads.
struct TaskShare {
    void (*task)(void*, std::int32_t);
    void* context;
    std::int32_t count;
    std::atomic<std::int32_t> next{0};

    static void Run(void* share)
    {
        auto* s = static_cast<TaskShare*>(share);
        for (std::int32_t i; (i = s->next.fetch_add(1, std::memory_order_relaxed)) < s->count;)
            s->task(s->context, i);
    }
};

}  // namespace

void RunPoolTasks(std::int32_t count, std::int32_t threads,
                  void (*task)(void* context, std::int32_t index), void* context)
{
    if (count <= 0)
        return;
    TaskShare share{task, context, count};
    const std::int32_t wanted = threads > 0 ? threads : UsableProcessors();
    // The calling thread works too, hence the minus one: 8 wanted threads and 3 tasks give 2
    // helpers.
    const std::int32_t helpers = std::min(wanted, count) - 1;
    if (helpers <= 0) {
        TaskShare::Run(&share);
        return;
    }
    RenderPool& pool = RenderPool::Instance();
    PoolJob job{&TaskShare::Run, &share, helpers};
    const bool begun = pool.Begin(&job);
    // Runs whether or not Begin succeeded, so the tasks get done even without helpers.
    TaskShare::Run(&share);
    if (begun)
        pool.End();
}
