// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 and UTF-16 conversion for texts that cross the network boundary:
// invalid sequences (bad bytes, lone surrogates) become U+FFFD, never a
// failure.

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// The value of the hexadecimal digit `c`, either case; -1 for any other
// character. For the escapes of URLs and of the lister's output.
constexpr int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
