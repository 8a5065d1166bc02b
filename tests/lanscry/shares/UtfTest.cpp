// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Hex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += {' ', kDigits[b >> 4], kDigits[b & 0xF]};
    }
    return text;
}

}  // namespace

// Each length of UTF-8 at both of its ends, and the surrogates: a pair is one
// code point, a surrogate without its partner is U+FFFD (EF BF BD).
TEST(Utf, Utf16ToUtf8AtTheEndsOfEachLength)
{
    struct Case {
        std::u16string utf16;
        std::string utf8;
        bool valid;  // Utf8ToUtf16 gives utf16 back
    };
    const Case cases[] = {
        {std::u16string(1, u'\0'), std::string(1, '\0'), true},
        {u"\u007F", "\x7F", true},
        {u"\u0080", "\xC2\x80", true},
        {u"\u07FF", "\xDF\xBF", true},
        {u"\u0800", "\xE0\xA0\x80", true},
        {u"\uD7FF", "\xED\x9F\xBF", true},
        {u"\uE000", "\xEE\x80\x80", true},
        {u"\uFFFF", "\xEF\xBF\xBF", true},
        {u"\U00010000", "\xF0\x90\x80\x80", true},
        {u"\U0001F600", "\xF0\x9F\x98\x80", true},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF", true},
        {u"a\u00E9\u20AC\U0001F600z", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", true},
        {std::u16string{0xD800}, "\xEF\xBF\xBD", false},
        {std::u16string{0xDFFF}, "\xEF\xBF\xBD", false},
        {std::u16string{0xD800, u'x'}, "\xEF\xBF\xBDx", false},
        {std::u16string{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {std::u16string{0xDBFF, 0xDBFF, 0xDFFF}, "\xEF\xBF\xBD\xF4\x8F\xBF\xBF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.utf8));
        EXPECT_EQ(Hex(Utf16ToUtf8(c.utf16)), Hex(c.utf8));
        if (c.valid) {
            EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        }
    }
}

// Bytes that are not UTF-8 become one U+FFFD each, and decoding goes on at
// the next byte.
TEST(Utf, Utf8ToUtf16ReplacesEachBadByte)
{
    const std::pair<std::string, std::u16string> cases[] = {
        {"\x80", u"\uFFFD"},                                // a lone continuation
        {"\xC3", u"\uFFFD"},                                // cut short
        {"\xC3x", u"\uFFFDx"},                              // not followed by a continuation
        {"\xC0\x80", u"\uFFFD\uFFFD"},                      // overlong NUL
        {"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},            // overlong U+07FF
        {"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // overlong U+FFFF
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // a five-byte form
        {"a\xFFz", u"a\uFFFDz"},
    };
    for (const auto& [utf8, utf16] : cases)
        EXPECT_EQ(Utf8ToUtf16(utf8), utf16) << Hex(utf8);
}
