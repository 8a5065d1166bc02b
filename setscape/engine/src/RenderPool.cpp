// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderPool.h"

#include <sched.h>

int UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    const unsigned hw = std::thread::hardware_concurrency();
    return hw > 0 ? (int)hw : 1;
}

RenderPool& RenderPool::Instance()
{
    static RenderPool pool(UsableProcessors() - 1);
    return pool;
}

RenderPool::RenderPool(int helpers) : m_slots(new Slot[helpers > 0 ? helpers : 1])
{
    m_threads.reserve(helpers > 0 ? (std::size_t)helpers : 0);
    for (int i = 0; i < helpers; ++i) {
        try {
            m_threads.emplace_back(&RenderPool::HelperMain, this, i);
        } catch (...) {
            break;  // fewer helpers; the caller always works on the job itself
        }
    }
}

RenderPool::~RenderPool()
{
    m_stop.store(true);
    for (int i = 0; i < HelperCount(); ++i)
        Wake(i);
    for (auto& t : m_threads)
        t.join();
}

void RenderPool::Wake(int helper)
{
    m_slots[helper].wake.fetch_add(1);
    m_slots[helper].wake.notify_one();
}

bool RenderPool::Begin(PoolJob* job)
{
    if (m_busy.exchange(true))
        return false;
    m_job.store(job);
    const int limit = job->helperLimit < HelperCount() ? job->helperLimit : HelperCount();
    for (int i = 0; i < 2 && i < limit; ++i)
        Wake(i);
    return true;
}

void RenderPool::End()
{
    // A helper announces itself in m_inFlight before it reads m_job, and the
    // caller clears m_job before it reads m_inFlight (both sequentially
    // consistent): either the helper sees no job, or the caller sees it in
    // flight and waits for it.
    m_job.store(nullptr);
    // Helpers leave within microseconds once the work is gone: spin a
    // little before sleeping, since waking the caller costs more.
    for (int spin = 0; spin < 20000 && m_inFlight.load() != 0; ++spin)
        __builtin_ia32_pause();
    for (int n; (n = m_inFlight.load()) != 0;)
        m_inFlight.wait(n);
    m_busy.store(false);
}

void RenderPool::HelperMain(int index)
{
    std::uint32_t seen = 0;
    for (;;) {
        m_slots[index].wake.wait(seen);
        seen = m_slots[index].wake.load();
        if (m_stop.load())
            return;
        m_inFlight.fetch_add(1);
        PoolJob* job = m_job.load();
        if (job != nullptr && index < job->helperLimit) {
            const int limit = job->helperLimit < HelperCount() ? job->helperLimit : HelperCount();
            for (int child = 2 * index + 2; child <= 2 * index + 3; ++child)
                if (child < limit)
                    Wake(child);
            job->run(job->context);
        }
        if (m_inFlight.fetch_sub(1) == 1)
            m_inFlight.notify_all();
    }
}
