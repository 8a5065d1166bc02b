// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Independent tasks on the render's threads: the same helpers the grid uses,
// for work other than drawing (compressing a picture's bands).

#include <cstdint>

// Runs task(context, i) once for every i in [0, count) on the calling
// thread and on up to threads - 1 of the render's helpers (threads 0: all
// processors this process may run on; 1: the calling thread alone), each
// thread taking the next index in turn. Returns when every task is done.
// While another thread's render holds the helpers, the calling thread runs
// every task itself. `task` must not throw.
void RunPoolTasks(std::int32_t count, std::int32_t threads,
                  void (*task)(void* context, std::int32_t index), void* context);
