// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Wiping a secret that Qt holds, where that can be done at all.

#include <QByteArray>

// Wipes the bytes of `bytes` in place (WipeSecret) when it alone holds its
// buffer, and returns true; an empty array has nothing to wipe. A buffer
// that another QByteArray shares, or raw data it does not own, is left as
// it is, and the result is false: a write through `bytes` would make Qt
// copy the buffer first and zero only that copy. The array keeps its size.
bool WipeOwnedBytes(QByteArray& bytes);
