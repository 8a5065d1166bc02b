// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ASCII case folding and ignore-case matching, for the texts whose case rule
// is ASCII's: host names, URL schemes, HTTP header names, file suffixes.
// Only the letters A-Z and a-z change or match across case. Every other code
// unit (digits, punctuation, the UTF-8 bytes or UTF-16 units of any other
// letter) stays as it is and matches only itself, whatever the locale: "I"
// folds to "i" under a Turkish locale too, and "Ü" never matches "ü".
//
// Each function takes UTF-8 (or plain bytes) as std::string_view and UTF-16
// as std::u16string_view; both follow one rule. Header-only, no Qt, no
// locale.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace ascii_detail {

template <class Char> constexpr Char ToLower(Char c)
{
    return c >= Char('A') && c <= Char('Z') ? Char(c - Char('A') + Char('a')) : c;
}

template <class Char> constexpr Char ToUpper(Char c)
{
    return c >= Char('a') && c <= Char('z') ? Char(c - Char('a') + Char('A')) : c;
}

template <class Char> std::basic_string<Char> Lower(std::basic_string_view<Char> text)
{
    std::basic_string<Char> out(text);
    for (Char& c : out)
        c = ToLower(c);
    return out;
}

template <class Char> std::basic_string<Char> Upper(std::basic_string_view<Char> text)
{
    std::basic_string<Char> out(text);
    for (Char& c : out)
        c = ToUpper(c);
    return out;
}

template <class Char>
constexpr int CompareFold(std::basic_string_view<Char> a, std::basic_string_view<Char> b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Char ca = ToLower(a[i]);
        const Char cb = ToLower(b[i]);
        if (ca != cb)
            return std::make_unsigned_t<Char>(ca) < std::make_unsigned_t<Char>(cb) ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

template <class Char>
constexpr bool EqualFold(std::basic_string_view<Char> a, std::basic_string_view<Char> b)
{
    return a.size() == b.size() && CompareFold(a, b) == 0;
}

}  // namespace ascii_detail

// The letter in lower (upper) case when it is one of A-Z (a-z); any other
// code unit unchanged.
constexpr char AsciiToLower(char c)
{
    return ascii_detail::ToLower(c);
}
constexpr char16_t AsciiToLower(char16_t c)
{
    return ascii_detail::ToLower(c);
}
constexpr char AsciiToUpper(char c)
{
    return ascii_detail::ToUpper(c);
}
constexpr char16_t AsciiToUpper(char16_t c)
{
    return ascii_detail::ToUpper(c);
}

// The text with A-Z in lower case (AsciiLower) or a-z in upper case
// (AsciiUpper); same length, every other code unit unchanged.
inline std::string AsciiLower(std::string_view text)
{
    return ascii_detail::Lower(text);
}
inline std::u16string AsciiLower(std::u16string_view text)
{
    return ascii_detail::Lower(text);
}
inline std::string AsciiUpper(std::string_view text)
{
    return ascii_detail::Upper(text);
}
inline std::u16string AsciiUpper(std::u16string_view text)
{
    return ascii_detail::Upper(text);
}

// -1, 0 or 1 as `a` sorts before, with or after `b`: code unit by code unit
// (unsigned: UTF-8 bytes of other letters after ASCII) with A-Z taken as
// a-z, so "_" sorts before the letters; a text before any longer text it
// begins.
constexpr int AsciiCompareFold(std::string_view a, std::string_view b)
{
    return ascii_detail::CompareFold(a, b);
}
constexpr int AsciiCompareFold(std::u16string_view a, std::u16string_view b)
{
    return ascii_detail::CompareFold(a, b);
}

// Whether the texts are equal with A-Z taken as a-z.
constexpr bool AsciiEqualFold(std::string_view a, std::string_view b)
{
    return ascii_detail::EqualFold(a, b);
}
constexpr bool AsciiEqualFold(std::u16string_view a, std::u16string_view b)
{
    return ascii_detail::EqualFold(a, b);
}

// Whether `text` begins (ends) with `prefix` (`suffix`), A-Z taken as a-z.
// An empty prefix or suffix begins and ends every text.
constexpr bool StartsWithFold(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && AsciiEqualFold(text.substr(0, prefix.size()), prefix);
}
constexpr bool StartsWithFold(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && AsciiEqualFold(text.substr(0, prefix.size()), prefix);
}
constexpr bool EndsWithFold(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() &&
           AsciiEqualFold(text.substr(text.size() - suffix.size()), suffix);
}
constexpr bool EndsWithFold(std::u16string_view text, std::u16string_view suffix)
{
    return text.size() >= suffix.size() &&
           AsciiEqualFold(text.substr(text.size() - suffix.size()), suffix);
}
