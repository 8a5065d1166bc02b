// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SettingsRules.h"

#include <charconv>
#include <cstdio>

// Converts 32-bit setting patterns from and to decimal text; parsing takes signed or unsigned
// spellings, formatting always gives the unsigned one.
std::optional<std::uint32_t> ParseStoredPattern(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a minus sign but no plus, so a leading plus is skipped here.
    if (*first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || first == last)
        return std::nullopt;
    // Spans both int32 and uint32: "-1" and "4294967295" give the same pattern.
    if (value < -2147483648LL || value > 4294967295LL)
        return std::nullopt;
    return (std::uint32_t)value;  // negative values keep their two's-complement pattern
}

std::array<char, 11> FormatPattern(std::uint32_t pattern)
{
    // The ten digits of 4294967295 and the terminator fill this exactly.
    std::array<char, 11> text{};
    std::snprintf(text.data(), text.size(), "%u", pattern);
    return text;
}
