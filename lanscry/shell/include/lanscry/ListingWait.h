// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the dialog waits for the listing helper: in an event loop that keeps
// user input queued, so the window repaints and answers the window manager
// while the enumeration stays, for the user, one blocking call (the input
// made meanwhile is handled after it).

// A ReadableWaiter (netapi/HelperShareSource.h): true when `fd` can be read,
// false when `timeoutMs` passed first.
bool WaitReadableInEventLoop(int fd, int timeoutMs);
