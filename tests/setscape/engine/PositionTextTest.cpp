// SPDX-License-Identifier: GPL-3.0-or-later
// Positions as text: every spot record, NaN bits included, comes back from
// its text as the same 40 bytes; the numbers are the shortest that do; the
// reader takes what people and later versions write, and refuses the rest
// with the line to blame.
#include "engine/PositionText.h"
#include "engine/SpotRecord.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

// Checks the conversion between spot records and their key=value text in both directions. The
// round-trip tests format a record, parse the text and compare the encoded bytes; the others pin
// the exact text written, the variations the reader accepts, and the message and line number it
// gives when it refuses. The number reader is also tested alone, since the reader of whole texts
// treats its statuses differently by key: a centre too small for a double becomes zero, a
// half-width too small is an error.
double FromBits(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

// Used where == would not do: it treats -0 and +0 as equal and a NaN as unequal to itself.
std::uint64_t BitsOf(double v)
{
    return std::bit_cast<std::uint64_t>(v);
}

// The record's bytes after a trip through the text.
SpotBytes ThroughText(const SpotRecord& record, std::string* error = nullptr)
{
    // The error is copied out before the record is looked at, so a caller can print why a text was
    // refused. A refusal returns a value-initialized SpotBytes instead of reading an empty
    // optional; the records used here each have some nonzero field, so that result does not pass
    // for a match.
    const PositionTextResult back = ParsePositionText(FormatPositionText(record));
    if (error)
        *error = back.error;
    return back.record ? EncodeSpotRecord(*back.record) : SpotBytes{};
}

TEST(PositionText, SpotBytesComeBackFromTheText)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Fields are in the record's order: half-width, centre re, centre im, in-color, out-color,
    // iterations. The text puts the centre first, so the two orders must not be mixed up when
    // adding a case.
    const struct {
        const char* what;
        SpotRecord record;
    } cases[] = {
        {"the full view", {2.0, 0.0, 0.0, 0x00400040, 0x00C0C0C0, 200}},
        {"negative zeros", {-0.0, -0.0, -0.0, 0, 0, 1}},
        {"smallest subnormal", {FromBits(1), -FromBits(1), FromBits(0x000FFFFFFFFFFFFF), 0, 0, 1}},
        {"smallest normal", {std::numeric_limits<double>::min(), 1e-300, -2.5e-310, 0, 0, 32767}},
        {"huge", {kMax, -kMax, 1.7976931348623155e308, 0xFFFFFFFF, 0x01000000, 32767}},
        {"digits", {0.1, 1.0 / 3.0, -0.7436438870371587, 0x7F123456, 0x00ABCDEF, 40}},
        {"infinities", {kInf, -kInf, kInf, 0x00FFFFFF, 0, 1}},
        {"quiet NaNs", {FromBits(0x7FF8000000000000), FromBits(0xFFF8000000000000), 0.5, 0, 0, 7}},
        {"NaN payloads",
         {FromBits(0x7FF0000000000001), FromBits(0xFFFFFFFFFFFFFFFF), FromBits(0x7FF4000000000ABC),
          0x80000000, 0x00000001, 2}},
        {"limits at the ends", {1.0, 0.0, 0.0, 0, 0, std::numeric_limits<std::int32_t>::min()}},
        {"largest limit", {1.0, 0.0, 0.0, 0, 0, std::numeric_limits<std::int32_t>::max()}},
        {"no limit", {1.0, 0.0, 0.0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        std::string error;
        // Encoded bytes are compared instead of fields, so that NaN payloads and the signs of
        // zeros count.
        EXPECT_EQ(ThroughText(c.record, &error), EncodeSpotRecord(c.record))
            << c.what << ": " << error << "\n"
            << FormatPositionText(c.record);
    }
}

TEST(PositionText, EveryDoubleComesBackFromItsNumber)
{
    // Random bit patterns cover every exponent, NaNs and subnormals alike;
    // the fixed seed keeps any failure reproducible.
    std::mt19937_64 bits(20270102);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t b = bits();
        // One draw fills the whole record. The second number is the first with its sign flipped;
        // the third has every bit inverted, which turns exponent e into 2047 - e, so a subnormal
        // first number comes with a NaN or infinite third. The colours take the low and high
        // halves, and the limit takes bits 16 to 47, negative values included.
        const SpotRecord r{FromBits(b),         FromBits(b ^ 0x8000000000000000),
                           FromBits(~b),        (COLORREF)b,
                           (COLORREF)(b >> 32), (std::int32_t)(b >> 16)};
        ASSERT_EQ(ThroughText(r), EncodeSpotRecord(r)) << std::hex << b;
    }
}

TEST(PositionText, NumbersAndColorsAreWrittenShortest)
{
    // Shortest means the fewest digits that read back as the same double: the smallest subnormal,
    // about 4.94e-324, needs only "5e-324". A NaN is plain "nan" only when its fraction is just
    // the quiet bit; otherwise the whole 52-bit fraction follows in hex, so thirteen f digits
    // stand for all bits set.
    const struct {
        double value;
        const char* text;
    } numbers[] = {{0.1, "0.1"},
                   {-0.0, "-0"},
                   {2.0, "2"},
                   {1e-300, "1e-300"},
                   {FromBits(1), "5e-324"},
                   {-0.7436438870371587, "-0.7436438870371587"},
                   {1e22, "1e+22"},
                   {std::numeric_limits<double>::infinity(), "inf"},
                   {-std::numeric_limits<double>::infinity(), "-inf"},
                   {FromBits(0x7FF8000000000000), "nan"},
                   {FromBits(0xFFF8000000000000), "-nan"},
                   {FromBits(0x7FF0000000000001), "nan(0x1)"},
                   {FromBits(0xFFFFFFFFFFFFFFFF), "-nan(0xfffffffffffff)"}};
    for (const auto& n : numbers)
        EXPECT_EQ(FormatPositionNumber(n.value), n.text) << std::hex << BitsOf(n.value);
    // A COLORREF holds red in its lowest byte, so the bytes come out reversed: 0x00ABCDEF is
    // written #EFCDAB. A nonzero high byte is kept as two leading digits, as in #7F563412, and a
    // zero one is left out.
    const struct {
        COLORREF color;
        const char* text;
    } colors[] = {{0x00400040, "#400040"},   {0x00C0C0C0, "#C0C0C0"},   {0x00ABCDEF, "#EFCDAB"},
                  {0x7F123456, "#7F563412"}, {0x01000000, "#01000000"}, {0, "#000000"}};
    for (const auto& c : colors)
        EXPECT_EQ(FormatPositionColor(c.color), c.text);
    // Pins the whole text, including the order of the keys, the version line at the top and the
    // final newline.
    EXPECT_EQ(FormatPositionText({1.5, -0.75, 0.1, 0x00400040, 0x00C0C0C0, 200}),
              "setscape-position=1\n"
              "center-re=-0.75\n"
              "center-im=0.1\n"
              "half-width=1.5\n"
              "iterations=200\n"
              "in-color=#400040\n"
              "out-color=#C0C0C0\n");
}

// A valid text without its version line. The tests put that line in front, so line n of this body
// is line n + 1 of the text the reader sees.
const std::string kBody = "center-re=-0.75\n"
                          "center-im=0.1\n"
                          "half-width=1.5\n"
                          "iterations=200\n"
                          "in-color=#400040\n"
                          "out-color=#C0C0C0\n";
// What kBody must read as; a change to one needs the same change to the other.
const SpotRecord kBodyRecord{1.5, -0.75, 0.1, 0x00400040, 0x00C0C0C0, 200};

TEST(PositionText, ReaderTakesWhatPeopleAndLaterVersionsWrite)
{
    // The long decimals sit at rounding borders. The centre's real part lies exactly halfway
    // between 0.75 and its neighbour, and the tie goes to the even one, 0.75. The half-width is
    // halfway above 1.5 plus a last digit 1, so it must round up by one bit; a reader that drops
    // far digits would return 1.5. In the spellings case, 0200 is decimal 200, not octal.
    const struct {
        const char* what;
        std::string text;
        SpotRecord expected;
    } cases[] = {
        {"as written", "setscape-position=1\n" + kBody, kBodyRecord},
        {"no final newline", "setscape-position=1\n" + kBody.substr(0, kBody.size() - 1),
         kBodyRecord},
        {"CR LF, a byte-order mark, blanks and comments",
         "\xEF\xBB\xBF# a seahorse\r\n\r\nsetscape-position = 1\r\n  center-re\t= -0.75 \r\n"
         "center-im=0.1\r\n# near the valley\nhalf-width=1.5\niterations=200\n"
         "in-color=#400040\nout-color=#c0c0c0\n",
         kBodyRecord},
        {"keys in any order, unknown keys ignored",
         "setscape-position=1\ncoloring=smooth\nout-color=#C0C0C0\niterations=200\n"
         "center-exact-re=-0.750000000000000000000000000000000000001\nhalf-width=1.5\n"
         "center-im=0.1\nin-color=#400040\ncenter-re=-0.75\nnote=Grüße, 海马\n",
         kBodyRecord},
        {"long decimals round to the nearest double",
         "setscape-position=1\ncenter-re=-0.75000000000000005551115123125782702118158340454101"
         "5625\ncenter-im=0.1000000000000000055511151231257827021181583404541015625\n"
         "half-width=1.50000000000000011102230246251565404236316680908203125000001\n"
         "iterations=200\nin-color=#400040\nout-color=#C0C0C0\n",
         {FromBits(BitsOf(1.5) + 1), -0.75, 0.1, 0x00400040, 0x00C0C0C0, 200}},
        {"other spellings of numbers",
         "setscape-position=1\ncenter-re=-7.5E-1\ncenter-im=.1\nhalf-width=15e-1\n"
         "iterations=0200\nin-color=#400040\nout-color=#C0C0C0\n",
         kBodyRecord},
        {"a centre too small for a double is zero of its sign",
         "setscape-position=1\ncenter-re=-1e-400\ncenter-im=0.3e-330\nhalf-width=1.5\n"
         "iterations=-3\nin-color=#FF000000\nout-color=#000000\n",
         {1.5, -0.0, 0.0, 0xFF000000, 0, -3}},
        {"non-finite numbers in any case",
         "setscape-position=1\ncenter-re=-INF\ncenter-im=NaN\nhalf-width=nan(0X7FF)\n"
         "iterations=1\nin-color=#400040\nout-color=#C0C0C0\n",
         {FromBits(0x7FF00000000007FF), -std::numeric_limits<double>::infinity(),
          FromBits(0x7FF8000000000000), 0x00400040, 0x00C0C0C0, 1}},
    };
    for (const auto& c : cases) {
        const PositionTextResult r = ParsePositionText(c.text);
        // Must be an ASSERT, since the next line dereferences the record.
        ASSERT_TRUE(r.record) << c.what << ": " << r.error;
        EXPECT_EQ(EncodeSpotRecord(*r.record), EncodeSpotRecord(c.expected)) << c.what;
        EXPECT_EQ(r.error, "") << c.what;
    }
}

// Each case spoils one thing in an otherwise valid text. Problems on a line name that line,
// counting blank lines and the version line; a missing key has no line to name, so its message
// names only the key.
TEST(PositionText, ReaderRefusesWithTheLineToBlame)
{
    const std::string v = "setscape-position=1\n";
    // kBody with line `n` (1-based, after the version line) replaced.
    auto with = [&](int n, const std::string& line) {
        std::string body = kBody;
        std::size_t at = 0;
        // Each pass moves to the start of the next line, so n = 3 skips two newlines. The
        // replacement stops before the line's own newline, which keeps the later line numbers
        // unchanged. n runs from 1 to 6.
        for (int i = 1; i < n; ++i)
            at = body.find('\n', at) + 1;
        body.replace(at, body.find('\n', at) - at, line);
        return v + body;
    };
    // The expected error may be just a part of the message. Some cases sit right at a limit:
    // nan(0x0) would have the bits of an infinity, 0x10000000000000 is 2^52 and one bit too wide
    // for the fraction, and -0.00000001e317 is -1e309, too large although its digits are tiny. The
    // byte cases are a cut-off sequence, an encoded surrogate, an overlong form and a code point
    // above U+10FFFF; three of them are in a note line, so even an ignored key must hold valid
    // UTF-8.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "the text is empty; a position begins with 'setscape-position=1'"},
        {"\n# only a comment\n", "the text is empty"},
        {kBody, "line 1: the text must begin with 'setscape-position=1', not 'center-re=-0.75'"},
        {"setscape-position=2\n" + kBody,
         "line 1: version 2 of the position text is not known here; this program reads version 1"},
        {"setscape-position=one\n" + kBody,
         "line 1: the version must be a whole number, not 'one'"},
        {"\nsetscape-position\n" + kBody, "line 2: 'setscape-position' is not a key=value line"},
        {with(3, "half-width 1.5"), "line 4: 'half-width 1.5' is not a key=value line"},
        {v + kBody + "center-im=0.2\n", "line 8: center-im is given twice (also on line 3)"},
        {with(2, "centre-im=0.1"), "the position has no center-im line"},
        {with(6, "note=none"), "the position has no out-color line"},
        {with(1, "center-re=abc"),
         "line 2: center-re must be a decimal number, inf or nan, not 'abc'"},
        {with(1, "center-re="), "line 2: center-re must be a decimal number, inf or nan, not ''"},
        {with(1, "center-re=+1"), "not '+1'"},
        {with(1, "center-re=0x1p3"), "not '0x1p3'"},
        {with(1, "center-re=1e"), "not '1e'"},
        {with(1, "center-re=1,5"), "not '1,5'"},
        {with(1, "center-re=--1"), "not '--1'"},
        {with(1, "center-re=infinity"), "not 'infinity'"},
        {with(2, "center-im=nan(0x0)"), "line 3: center-im must be a decimal number"},
        {with(2, "center-im=nan(0x10000000000000)"), "not 'nan(0x10000000000000)'"},
        {with(2, "center-im=nan(1)"), "not 'nan(1)'"},
        {with(2, "center-im=1e400"), "line 3: center-im '1e400' is too large for a double"},
        {with(2, "center-im=-0.00000001e317"),
         "line 3: center-im '-0.00000001e317' is too large for a double"},
        {with(3, "half-width=2e-324"), "line 4: half-width '2e-324' is too small for a double"},
        {with(3, "half-width=1e-999999999999"),
         "line 4: half-width '1e-999999999999' is too small"},
        {with(3, "half-width=1e400"), "line 4: half-width '1e400' is too large for a double"},
        {with(4, "iterations=2147483648"),
         "line 5: iterations must be a whole number from -2147483648 to 2147483647, not "
         "'2147483648'"},
        {with(4, "iterations=2.5"), "not '2.5'"},
        {with(4, "iterations=+3"), "not '+3'"},
        {with(5, "in-color=#40004"), "line 6: in-color must be a color #RRGGBB or #XXRRGGBB, not "
                                     "'#40004'"},
        {with(5, "in-color=400040"), "not '400040'"},
        {with(5, "in-color=#40004G"), "not '#40004G'"},
        {with(6, "out-color=#1234567"), "line 7: out-color must be a color"},
        {with(6, "out-color=#-12345"), "not '#-12345'"},
        {with(6, "out-color=#C0C0C0\xC3"), "line 7: the line is not UTF-8 text"},
        {v + "note=\xED\xA0\x80\n" + kBody, "line 2: the line is not UTF-8 text"},
        {v + "note=\xC0\xAF\n" + kBody, "line 2: the line is not UTF-8 text"},
        {v + "note=\xF4\x90\x80\x80\n" + kBody, "line 2: the line is not UTF-8 text"},
    };
    for (const auto& c : cases) {
        const PositionTextResult r = ParsePositionText(c.text);
        EXPECT_FALSE(r.record) << c.text;
        // Searches for the fragment instead of comparing whole messages, so a case can check only
        // the part that matters to it.
        EXPECT_NE(r.error.find(c.error), std::string::npos)
            << "text:\n"
            << c.text << "\nerror: " << r.error << "\nexpected: " << c.error;
    }
}

TEST(PositionText, NumberReaderSaysWhatWentWrong)
{
    // The border for TooSmall is half the smallest subnormal, about 2.47e-324: 3e-324 rounds up to
    // bit pattern 1, while 2e-324 would round to zero. A number whose digits are all zero is a
    // true zero and stays Ok whatever its exponent, as -0.0000e-330 shows.
    const struct {
        const char* text;
        NumberRead status;
        std::uint64_t bits;
    } cases[] = {{"0", NumberRead::Ok, 0},
                 {"-0", NumberRead::Ok, 0x8000000000000000},
                 {"4.9406564584124654e-324", NumberRead::Ok, 1},
                 {"3e-324", NumberRead::Ok, 1},
                 {"2e-324", NumberRead::TooSmall, 0},
                 {"-0.0000e-330", NumberRead::Ok, 0x8000000000000000},
                 {"-0.001e-322", NumberRead::TooSmall, 0x8000000000000000},
                 {"1.7976931348623157e308", NumberRead::Ok, 0x7FEFFFFFFFFFFFFF},
                 {"1.8e308", NumberRead::TooLarge, 0},
                 {"100000e-5", NumberRead::Ok, BitsOf(1.0)},
                 {"-inf", NumberRead::Ok, 0xFFF0000000000000},
                 {"", NumberRead::NotANumber, 0},
                 {"-", NumberRead::NotANumber, 0},
                 {" 1", NumberRead::NotANumber, 0}};
    for (const auto& c : cases) {
        const NumberResult r = ParsePositionNumber(c.text);
        EXPECT_EQ(r.status, c.status) << c.text;
        // A TooSmall result still carries a zero with the sign of the text, so its bits are
        // checked like those of Ok. For the other two statuses the bits in the table are only
        // fillers and the value is not looked at.
        if (r.status != NumberRead::NotANumber && r.status != NumberRead::TooLarge) {
            EXPECT_EQ(BitsOf(r.value), c.bits) << c.text;
        }
    }
}

}  // namespace
