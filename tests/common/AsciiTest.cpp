// SPDX-License-Identifier: GPL-3.0-or-later
// The ASCII case rule: only A-Z and a-z fold, in UTF-8 and UTF-16 alike;
// matching at the start, the end and whole, and the order.
#include "common/Ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The UTF-16 form of an ASCII or UTF-8 literal's code points, one unit
// each (the cases below stay in the Basic Multilingual Plane).
std::u16string U16(std::string_view utf8)
{
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = (unsigned char)utf8[i];
        if (c < 0x80) {
            out += char16_t(c);
            i += 1;
        } else if (c < 0xE0) {
            out += char16_t(((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F));
            i += 2;
        } else {
            out +=
                char16_t(((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F));
            i += 3;
        }
    }
    return out;
}

struct FoldCase {
    const char* text;
    const char* lower;
    const char* upper;
};

const FoldCase kFolds[] = {
    {"", "", ""},
    {"NAS-01.Example.ORG", "nas-01.example.org", "NAS-01.EXAMPLE.ORG"},
    {"@[`{", "@[`{", "@[`{"},  // the neighbours of A-Z and a-z stay
    {"AZaz09_", "azaz09_", "AZAZ09_"},
    {"\xC3\x9C"
     "ber",
     "\xC3\x9C"
     "ber",
     "\xC3\x9C"
     "BER"},  // Ü stays Ü, ü stays ü
    {"\xC3\xBC", "\xC3\xBC", "\xC3\xBC"},
    {"\xC4\xB0stanbul", "\xC4\xB0stanbul", "\xC4\xB0STANBUL"},  // İ is no I
    {"\xE2\x84\xAA", "\xE2\x84\xAA", "\xE2\x84\xAA"},           // the Kelvin sign is no K
    {"\xC4\xB1", "\xC4\xB1", "\xC4\xB1"},                       // nor is dotless ı an i
};

TEST(Ascii, FoldsOnlyTheAsciiLettersInBothEncodings)
{
    for (const FoldCase& c : kFolds) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AsciiLower(c.text), c.lower);
        EXPECT_EQ(AsciiUpper(c.text), c.upper);
        EXPECT_EQ(AsciiLower(U16(c.text)), U16(c.lower));
        EXPECT_EQ(AsciiUpper(U16(c.text)), U16(c.upper));
    }
}

TEST(Ascii, EveryCodeUnitButTheLettersStands)
{
    for (int c = 0; c < 0x10000; ++c) {
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        const char16_t unit = char16_t(c);
        EXPECT_EQ(AsciiToLower(unit), upper ? char16_t(c + 32) : unit) << c;
        EXPECT_EQ(AsciiToUpper(unit), lower ? char16_t(c - 32) : unit) << c;
        if (c < 0x100) {
            const char byte = char(c);
            EXPECT_EQ(AsciiToLower(byte), upper ? char(c + 32) : byte) << c;
            EXPECT_EQ(AsciiToUpper(byte), lower ? char(c - 32) : byte) << c;
        }
    }
}

struct MatchCase {
    const char* text;
    const char* part;
    bool starts;
    bool ends;
    bool equal;
};

const MatchCase kMatches[] = {
    {"", "", true, true, true},
    {"nas.local", "", true, true, false},
    {"", "x", false, false, false},
    {"NAS.LOCAL", ".local", false, true, false},
    {"nas.Local", ".LOCAL", false, true, false},
    {".local", ".local", true, true, true},
    {"local", ".local", false, false, false},  // shorter than the suffix
    {"nas.locale", ".local", false, false, false},
    {"HTTP/1.1 200 OK", "http/1.", true, false, false},
    {"Content-Length", "content-length", true, true, true},
    {"Content-Lengths", "content-length", true, false, false},
    {"SMB://host", "smb:", true, false, false},
    {"smb;//host", "smb:", false, false, false},
    {"picture.PNG", ".png", false, true, false},
    {"picture.png ", ".png", false, false, false},
    {"a@", "A`", false, false, false},  // '@' and '`' sit next to A and a, and do not fold
    {"\xC3\x9C"
     ".local",
     "\xC3\xBC"
     ".local",
     false, false, false},  // Ü and ü are not one letter here
    {"x.\xE2\x84\xAA", "x.k", false, false, false},
};

TEST(Ascii, StartsEndsAndEqualIgnoringCase)
{
    for (const MatchCase& c : kMatches) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.part);
        EXPECT_EQ(StartsWithFold(c.text, c.part), c.starts);
        EXPECT_EQ(EndsWithFold(c.text, c.part), c.ends);
        EXPECT_EQ(AsciiEqualFold(c.text, c.part), c.equal);
        EXPECT_EQ(AsciiEqualFold(c.part, c.text), c.equal);
        EXPECT_EQ(StartsWithFold(U16(c.text), U16(c.part)), c.starts);
        EXPECT_EQ(EndsWithFold(U16(c.text), U16(c.part)), c.ends);
        EXPECT_EQ(AsciiEqualFold(U16(c.text), U16(c.part)), c.equal);
    }
}

struct OrderCase {
    const char* a;
    const char* b;
    int sign;
};

const OrderCase kOrders[] = {
    {"", "", 0},
    {"ABC", "abc", 0},
    {"abc", "ABD", -1},
    {"abd", "ABC", 1},
    {"ab", "ABC", -1},  // a text before a longer one it begins
    {"ABC", "ab", 1},
    {"_", "a", -1},  // compared as lower case: '_' (0x5F) before 'a' (0x61)...
    {"_", "A", -1},  // ... and so before 'A' too, which a plain order would not say
    {"[", "A", -1},
    {"Z", "\xC3\x9C", -1},  // other letters after ASCII, as unsigned code units
    {"\xC3\x9C", "\xC3\xBC", -1},
};

TEST(Ascii, OrderWithTheLettersFolded)
{
    for (const OrderCase& c : kOrders) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(AsciiCompareFold(c.a, c.b), c.sign);
        EXPECT_EQ(AsciiCompareFold(c.b, c.a), -c.sign);
        EXPECT_EQ(AsciiCompareFold(U16(c.a), U16(c.b)), c.sign);
        EXPECT_EQ(AsciiCompareFold(U16(c.b), U16(c.a)), -c.sign);
    }
}

// The rule holds at compile time too, where the shells use it in constants.
static_assert(AsciiEqualFold("SMB", "smb") && !AsciiEqualFold("SMB", "smc"));
static_assert(EndsWithFold(u"NAS.LOCAL", u".local") && StartsWithFold("HTTP/1.0", "http/"));
static_assert(AsciiCompareFold("a", "B") == -1);

}  // namespace
