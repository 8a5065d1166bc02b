// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/SecretBytes.h"

#include "shares/WipeSecret.h"

#include <cstddef>

bool WipeOwnedBytes(QByteArray& bytes)
{
    if (bytes.isEmpty())
        return true;
    if (!bytes.isDetached())
        return false;
    // data() on an array that is not shared returns its own buffer, uncopied.
    WipeSecret(bytes.data(), std::size_t(bytes.size()));
    return true;
}
