// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A progress line for a terminal: rows done of a total, the percentage, the
// time elapsed and an estimate of the time left, redrawn in place by a thread
// of its own at most ten times a second.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// The line for `done` of `total` rows after `elapsed`, without the carriage
// return: "[######------]  512/2048 rows  25%  0:03 elapsed, about 0:09 left".
// The estimate assumes the rows left take as long as those done; "--:--"
// until a row is done.
std::string ProgressLine(std::int32_t done, std::int32_t total, std::chrono::milliseconds elapsed);

// "m:ss", or "h:mm:ss" from an hour on.
std::string ClockText(std::chrono::seconds t);

class ProgressBar {
public:
    static constexpr std::chrono::milliseconds kInterval{100};

    // Draws the line for no rows done on `out` (a terminal) and starts the
    // redraws: `rowsDone` is read at each from the bar's thread and must be
    // safe to call from there.
    ProgressBar(std::FILE* out, std::int32_t total, std::function<std::int32_t()> rowsDone);
    // Stops the redraws; a line already drawn is ended with a newline, so
    // that a message that follows starts on a line of its own.
    ~ProgressBar();
    // Draws the finished state (all rows) and stops.
    void Finish();

    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

private:
    void Run();
    void Stop();
    // Draws the line for `done` rows; the caller holds m_mutex (or is the
    // constructor, before the thread starts).
    void Draw(std::int32_t done);

    std::FILE* m_out;
    std::int32_t m_total;
    std::function<std::int32_t()> m_rowsDone;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
    bool m_drawn = false;
    std::int32_t m_shown = 0;  // the most rows shown so far: the line never goes back
    std::size_t m_width = 0;   // of the longest line drawn, for blanking a shorter one
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
