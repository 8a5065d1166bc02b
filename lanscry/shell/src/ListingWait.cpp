// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/ListingWait.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <poll.h>

// Waits until a descriptor is readable or the time limit passes, running a nested event loop
// meanwhile so that timers and repaints go on.
bool WaitReadableInEventLoop(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    int rc;
    do
        rc = poll(&p, 1, 0);
    while (rc < 0 && errno == EINTR);
    // Any non-zero result, a poll failure included, returns true without entering the loop.
    if (rc != 0)
        return true;
    QEventLoop loop;
    QSocketNotifier readable(fd, QSocketNotifier::Read);
    QTimer limit;
    limit.setSingleShot(true);
    bool ready = false;
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
        ready = true;
        readable.setEnabled(false);
        loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    // User input stays queued until the wait is over.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return ready;
}
