// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/WipeSecret.h"

#include <cstring>

void WipeSecret(void* data, std::size_t size)
{
    if (data && size > 0)
        explicit_bzero(data, size);
}

void WipeString(std::string& text)
{
    WipeSecret(text.data(), text.size());
    text.clear();
}
