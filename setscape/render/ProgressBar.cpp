// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressBar.h"

#include <algorithm>

namespace {

// Formats a progress line and redraws it in place from a thread of its own. The constructor draws
// the first line and starts Run, which polls the row callback every kInterval until Stop sets
// m_stop. Finish and the destructor both go through Stop, so the thread has ended before the last
// line or the closing newline is written.
constexpr int kBarWidth = 24;

}  // namespace

std::string ClockText(std::chrono::seconds t)
{
    const long long s = std::max<long long>(t.count(), 0);
    char text[32];
    // 3725 seconds give 1:02:05, and 65 seconds give 1:05.
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

std::string ProgressLine(std::int32_t done, std::int32_t total, std::chrono::milliseconds elapsed)
{
    total = std::max(total, 1);
    done = std::clamp(done, 0, total);
    // Widened to 64 bits before multiplying; 512 of 2048 rows fill 512 * 24 / 2048 = 6 places.
    const int filled = (int)((std::int64_t)done * kBarWidth / total);
    std::string line = "[";
    line.append((std::size_t)filled, '#').append((std::size_t)(kBarWidth - filled), '-');
    const int percent = (int)((std::int64_t)done * 100 / total);
    char counts[64];
    std::snprintf(counts, sizeof counts, "]  %d/%d rows  %d%%  ", done, total, percent);
    line.append(counts);
    line.append(ClockText(std::chrono::duration_cast<std::chrono::seconds>(elapsed)));
    line.append(" elapsed, ");
    if (done == total) {
        line.append("done");
    } else if (done == 0) {
        line.append("--:-- left");
    } else {
        // 3000 ms for 512 of 2048 rows gives 3000 * 1536 / 512 = 9000 ms left.
        const auto left = std::chrono::milliseconds(
            (std::int64_t)((double)elapsed.count() * (double)(total - done) / (double)done));
        line.append("about ")
            .append(ClockText(std::chrono::duration_cast<std::chrono::seconds>(left)))
            .append(" left");
    }
    return line;
}

ProgressBar::ProgressBar(std::FILE* out, std::int32_t total, std::function<std::int32_t()> rowsDone)
    : m_out(out), m_total(total), m_rowsDone(std::move(rowsDone)),
      m_start(std::chrono::steady_clock::now())
{
    // The first line before any work, then the thread's redraws.
    Draw(0);
    m_thread = std::thread(&ProgressBar::Run, this);
}

ProgressBar::~ProgressBar()
{
    Stop();
    if (m_drawn) {
        std::fputc('\n', m_out);
        std::fflush(m_out);
    }
}

void ProgressBar::Finish()
{
    Stop();
    std::unique_lock lock(m_mutex);
    // Even the last redraw keeps to the rate.
    const auto next = m_lastDraw + kInterval;
    if (m_drawn && std::chrono::steady_clock::now() < next)
        std::this_thread::sleep_until(next);
    Draw(m_total);
}

void ProgressBar::Stop()
{
    {
        // Set under the mutex so that Run can't miss the wake-up between testing m_stop and
        // sleeping; released before join, since Run needs the mutex to leave its wait.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // Not joinable when the destructor follows Finish, so a second Stop does nothing here.
    if (m_thread.joinable())
        m_thread.join();
}

void ProgressBar::Run()
{
    std::unique_lock lock(m_mutex);
    // The wait releases the mutex, while the callback and Draw run holding it.
    while (!m_wake.wait_for(lock, kInterval, [this] { return m_stop; }))
        Draw(m_rowsDone());
}

void ProgressBar::Draw(std::int32_t done)
{
    const auto now = std::chrono::steady_clock::now();
    m_shown = std::max(m_shown, std::clamp(done, 0, m_total));
    std::string line = ProgressLine(
        m_shown, m_total, std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start));
    // Measured before the padding and the carriage return, so m_width counts visible text only.
    const std::size_t width = line.size();
    if (width < m_width)
        line.append(m_width - width, ' ');
    m_width = std::max(m_width, width);
    line.insert(line.begin(), '\r');
    std::fwrite(line.data(), 1, line.size(), m_out);
    std::fflush(m_out);
    m_drawn = true;
    m_lastDraw = now;
}
