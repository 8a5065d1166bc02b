// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the application shows the wait cursor now (the override cursor's
// shape), for a fake to note at each call it receives.

bool WaitCursorShown();
