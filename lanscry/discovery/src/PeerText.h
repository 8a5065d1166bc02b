// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small readers for the text of messages from untrusted peers: blanks
// trimmed, printable ASCII, bounded numbers. Case is folded with
// common/Ascii.h.

#include "common/Ascii.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

// The most digits a number from a peer may have.
inline constexpr std::size_t kPeerMaxDigits = 16;

// `s` without the blanks (space, tab, CR, LF) around it.
inline std::string_view TrimBlanks(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Whether every byte is printable ASCII other than the space.
inline bool PrintableNoBlank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// `digits` in `base` as a whole: at most kPeerMaxDigits digits, no sign or
// blank, and at most `max`.
inline bool ParseBoundedNumber(std::string_view digits, std::uint64_t max, std::uint64_t& value,
                               int base = 10)
{
    if (digits.empty() || digits.size() > kPeerMaxDigits)
        return false;
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    return ec == std::errc() && end == digits.data() + digits.size() && value <= max;
}
