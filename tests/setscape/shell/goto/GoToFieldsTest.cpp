// SPDX-License-Identifier: GPL-3.0-or-later
// The Go To dialog's fields without windows: every spot a file can hold
// goes through its texts and back bit for bit, the texts are the position
// text's numbers, and a field that cannot be read is named with why.
#include "goto/GoToFields.h"
#include "engine/PositionText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

using namespace go_to;

namespace {

// Builds the record a case expects. The scale comes first here, while FieldTexts starts with the
// centre and has the half-width third: Spot(2, 0, 0, 200) pairs with {"0", "0", "2", "200"}.
// Swapping the two orders in a new row makes that row test the wrong field.
SpotRecord Spot(double scale, double re, double im, std::int32_t limit)
{
    SpotRecord r;
    r.scale = scale;
    r.centerX = re;
    r.centerY = im;
    // No field shows the colours, so they are the same in every case. ReadTest passes these two
    // values to ReadFields as literals, and its byte comparison fails if they are changed in only
    // one place.
    r.inColor = 0x7F123456;
    r.outColor = 0x00ABCDEF;
    r.maxIter = limit;
    return r;
}

// Makes a double from its exact bit pattern, the way to choose a NaN's sign and payload. For
// example 0x7FF0000000000001 has the sign and quiet bits clear and only the lowest fraction bit
// set.
double Bits(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

struct RoundTripCase {
    const char* name;
    SpotRecord spot;
    FieldTexts texts;  // what the fields show
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would print the case as raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class RoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, TheFieldsShowTheSpotAndGiveItBack)
{
    const RoundTripCase& c = GetParam();
    const FieldTexts shown = FormatFields(c.spot);
    EXPECT_EQ(shown, c.texts);
    // The four texts carry no colours, so the spot's own are handed in to let the whole record be
    // compared.
    const ReadResult read = ReadFields(shown, c.spot.inColor, c.spot.outColor);
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(read.record) << read.message;
    // Compares encoded bytes, not doubles: with == a NaN would differ from itself, and -0.0 would
    // equal 0.0 and hide a lost sign.
    EXPECT_EQ(EncodeSpotRecord(*read.record), EncodeSpotRecord(c.spot));
}

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The expected texts are the shortest that read back to the same bits: -4.9406564584124654e-324
// shows as "-5e-324". A NaN with only the quiet bit set shows as plain "nan" or "-nan";
// 0xFFF0000000000001 shows its fraction bits, "-nan(0x1)". The lambda turns each name into part of
// the test's name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Spots, RoundTripTest,
    testing::Values(
        RoundTripCase{"FullView", Spot(2, 0, 0, 200), {"0", "0", "2", "200"}},
        RoundTripCase{"Seahorse",
                      Spot(1e-10, -0.7436438870371587, 0.13182590420531198, 32767),
                      {"-0.7436438870371587", "0.13182590420531198", "1e-10", "32767"}},
        RoundTripCase{"NegativeZeros", Spot(-0.0, -0.0, -0.0, 1), {"-0", "-0", "-0", "1"}},
        RoundTripCase{"Subnormals",
                      Spot(5e-324, -4.9406564584124654e-324, 2.2250738585072009e-308, 1),
                      {"-5e-324", "2.225073858507201e-308", "5e-324", "1"}},
        RoundTripCase{"Huge",
                      Spot(kMax, -kMax, 1e308, 32767),
                      {"-1.7976931348623157e+308", "1e+308", "1.7976931348623157e+308", "32767"}},
        RoundTripCase{"Infinities", Spot(kInf, -kInf, kInf, 0), {"-inf", "inf", "inf", "0"}},
        RoundTripCase{
            "NaNs",
            Spot(Bits(0xFFF0000000000001), Bits(0x7FF8000000000000), Bits(0xFFF8000000000000), -1),
            {"nan", "-nan", "-nan(0x1)", "-1"}},
        RoundTripCase{"LimitsOfAFile",
                      Spot(0.1, 0.30000000000000004, 1.0 / 3, std::numeric_limits<int>::min()),
                      {"0.30000000000000004", "0.3333333333333333", "0.1", "-2147483648"}},
        RoundTripCase{"LargestLimit",
                      Spot(3, 1, -1, std::numeric_limits<int>::max()),
                      {"1", "-1", "3", "2147483647"}}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    FieldTexts texts;
    bool ok;
    Field field;          // when refused
    const char* message;  // when refused
    SpotRecord spot;      // when read
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadTest : public testing::TestWithParam<ReadCase> {};

// A refused case checks the field and the exact message, an accepted one only the bytes of the
// record, so the {} and "" placeholders in a row are never compared.
TEST_P(ReadTest, ReadsAsThePositionTextOrNamesTheField)
{
    const ReadCase& c = GetParam();
    const ReadResult read = ReadFields(c.texts, 0x7F123456, 0x00ABCDEF);
    // Stops the test when the outcome is not the expected one, so the dereference at the end is
    // reached only with a record.
    ASSERT_EQ(read.record.has_value(), c.ok) << read.message;
    if (!c.ok) {
        EXPECT_EQ(read.field, c.field);
        EXPECT_EQ(read.message, c.message);
        return;
    }
    EXPECT_EQ(EncodeSpotRecord(*read.record), EncodeSpotRecord(c.spot));
}

// Underflow depends on the field: "-1E-400" is refused as a half-width, but as a centre "1e-400"
// reads as 0.0 and "-1e-400" as -0.0, its sign kept. "2147483648" is one past the largest 32-bit
// limit. In the last row three fields are bad and Center Im, the first in field order, is the one
// named.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadTest,
    testing::Values(
        ReadCase{"SpacesAndOtherForms",
                 {" -7.5E-1\t", ".5", "4e-14 ", "\t60"},
                 true,
                 {},
                 "",
                 Spot(4e-14, -0.75, 0.5, 60)},
        ReadCase{"ManyDigitsRoundCorrectly",
                 {"0.1000000000000000055511151231257827", "0.29999999999999998889776975", "2", "7"},
                 true,
                 {},
                 "",
                 Spot(2, 0.1, 0.3, 7)},
        ReadCase{"HalfWidthTooSmall",
                 {"0", "0", "-1E-400", "7"},
                 false,
                 Field::HalfWidth,
                 "Half-width '-1E-400' is too small for a double.",
                 {}},
        ReadCase{"CentreBelowTheSmallestIsZero",
                 {"1e-400", "-1e-400", "2", "7"},
                 true,
                 {},
                 "",
                 Spot(2, 0.0, -0.0, 7)},
        ReadCase{"NonFiniteInAnyCase",
                 {"INF", "-NaN", "nan(0X1)", "3"},
                 true,
                 {},
                 "",
                 Spot(Bits(0x7FF0000000000001), kInf, Bits(0xFFF8000000000000), 3)},
        ReadCase{"Letters",
                 {"abc", "0", "2", "200"},
                 false,
                 Field::CenterRe,
                 "Center Re must be a decimal number, inf or nan, not 'abc'.",
                 {}},
        ReadCase{"Empty",
                 {"0", "", "2", "200"},
                 false,
                 Field::CenterIm,
                 "Center Im must be a decimal number, inf or nan, not ''.",
                 {}},
        ReadCase{"PlusSign",
                 {"0", "+1", "2", "200"},
                 false,
                 Field::CenterIm,
                 "Center Im must be a decimal number, inf or nan, not '+1'.",
                 {}},
        ReadCase{"Comma",
                 {"0,5", "0", "2", "200"},
                 false,
                 Field::CenterRe,
                 "Center Re must be a decimal number, inf or nan, not '0,5'.",
                 {}},
        ReadCase{"HexFloat",
                 {"0", "0", "0x1p-3", "200"},
                 false,
                 Field::HalfWidth,
                 "Half-width must be a decimal number, inf or nan, not '0x1p-3'.",
                 {}},
        ReadCase{"TooLarge",
                 {"1e400", "0", "2", "200"},
                 false,
                 Field::CenterRe,
                 "Center Re '1e400' is too large for a double.",
                 {}},
        ReadCase{"LimitWithPoint",
                 {"0", "0", "2", "2.5"},
                 false,
                 Field::Iterations,
                 "Max Iterations must be a whole number from -2147483648 to 2147483647, "
                 "not '2.5'.",
                 {}},
        ReadCase{"LimitTooLarge",
                 {"0", "0", "2", "2147483648"},
                 false,
                 Field::Iterations,
                 "Max Iterations must be a whole number from -2147483648 to 2147483647, "
                 "not '2147483648'.",
                 {}},
        ReadCase{"FirstBadFieldIsNamed",
                 {"0", "x", "y", "z"},
                 false,
                 Field::CenterIm,
                 "Center Im must be a decimal number, inf or nan, not 'x'.",
                 {}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// The line break decides, not the content: "a\r\nb" counts as a position and a lone
// "setscape-position=1" does not. A single trailing carriage return is enough, as "old text\r"
// shows.
TEST(PositionPaste, ATextOfMoreThanOneLineIsAPosition)
{
    const struct {
        const char* text;
        bool position;
    } cases[] = {{"-0.75", false},
                 {"", false},
                 {"setscape-position=1", false},
                 {"setscape-position=1\ncenter-re=0", true},
                 {"a\r\nb", true},
                 {"old text\r", true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsPositionPaste(c.text), c.position) << c.text;
    // What Copy Position gives is one.
    EXPECT_TRUE(IsPositionPaste(FormatPositionText(Spot(2, 0, 0, 200))));
}

}  // namespace
