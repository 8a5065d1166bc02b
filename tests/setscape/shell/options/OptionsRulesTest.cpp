// SPDX-License-Identifier: GPL-3.0-or-later
// The Options dialog's rules without windows: clamps, the integer exchange of
// an edit's text, up-down steps, and what a confirmed dialog changes in the view.
#include "options/OptionsRules.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

using namespace options;

namespace {

// One row of the clamp table. The name becomes the suffix of the generated test's name, so within
// a suite it must be unique and, by GoogleTest's rules, hold only letters, digits and underscores.
struct ClampCase {
    const char* name;
    int value;
    FieldRange range;
    // The value the field has to be set to, or nullopt when the value is already in range and
    // nothing is to be written. An in-range value is therefore not expected back as itself: 50 in
    // the zoom range gives nullopt, not 50.
    std::optional<int> bound;
};

class ClampTest : public testing::TestWithParam<ClampCase> {};

TEST_P(ClampTest, SetsTheNearestBoundOutsideTheRangeOnly)
{
    const ClampCase& c = GetParam();
    EXPECT_EQ(ClampTarget(c.value, c.range), c.bound);
}

// Each range is tried at its bounds and just outside them, because both bounds are inclusive: zoom
// 1 and 50 stay, 0 becomes 1 and 51 becomes 50. INT_MIN and INT_MAX show that the extremes of int
// also land on the nearest bound.
INSTANTIATE_TEST_SUITE_P(
    Fields, ClampTest,
    testing::Values(ClampCase{"Zoom0", 0, kZoomRateRange, 1},
                    ClampCase{"Zoom51", 51, kZoomRateRange, 50},
                    ClampCase{"Zoom50", 50, kZoomRateRange, std::nullopt},
                    ClampCase{"Zoom1", 1, kZoomRateRange, std::nullopt},
                    ClampCase{"ZoomNegative", -7, kZoomRateRange, 1},
                    ClampCase{"Iter40000", 40000, kMaxIterRange, 32767},
                    ClampCase{"Iter0", 0, kMaxIterRange, 1},
                    ClampCase{"Iter32767", 32767, kMaxIterRange, std::nullopt},
                    ClampCase{"Iter32768", 32768, kMaxIterRange, 32767},
                    ClampCase{"Size127", 127, kScreenSizeRange, 128},
                    ClampCase{"Size1025", 1025, kScreenSizeRange, 1024},
                    ClampCase{"Size128", 128, kScreenSizeRange, std::nullopt},
                    ClampCase{"Size1024", 1024, kScreenSizeRange, std::nullopt},
                    ClampCase{"SizeIntMin", INT_MIN, kScreenSizeRange, 128},
                    ClampCase{"SizeIntMax", INT_MAX, kScreenSizeRange, 1024}),
    [](const testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

// One text and the integer it should give. nullopt means the text is no integer at all; a number
// too large for int is not such a case and still has a value.
struct ParseCase {
    const char* name;
    const char* text;
    std::optional<int> value;
};

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsAnIntegerOrNothing)
{
    const ParseCase& c = GetParam();
    // The text is quoted in the failure message so that blanks, tabs and an empty string can be
    // seen.
    EXPECT_EQ(ParseDialogInt(c.text), c.value) << '"' << c.text << '"';
}

// Blanks and tabs are skipped at both ends but not between digits, and anything left over after
// the number rejects the whole text, so "12a" does not give 12. Leading zeros stay decimal: "0070"
// is 70, where an octal reading would give 56. Numbers beyond int saturate, so 2147483648 gives
// INT_MAX instead of wrapping to a negative number.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTest,
    testing::Values(ParseCase{"Empty", "", std::nullopt}, ParseCase{"Blanks", " \t ", std::nullopt},
                    ParseCase{"Digits", "345", 345}, ParseCase{"Zero", "0", 0},
                    ParseCase{"LeadingZeros", "0070", 70}, ParseCase{"BlanksAround", " \t12 ", 12},
                    ParseCase{"Negative", "-5", -5}, ParseCase{"Plus", "+8", 8},
                    ParseCase{"SignAlone", "-", std::nullopt},
                    ParseCase{"BlankInside", "1 2", std::nullopt},
                    ParseCase{"TrailingLetter", "12a", std::nullopt},
                    ParseCase{"Separator", "1,000", std::nullopt},
                    ParseCase{"IntMax", "2147483647", INT_MAX},
                    ParseCase{"IntMin", "-2147483648", INT_MIN},
                    ParseCase{"AboveIntMax", "2147483648", INT_MAX},
                    ParseCase{"FarAbove", "99999999999999999999999", INT_MAX},
                    ParseCase{"FarBelow", "-99999999999999999999999", INT_MIN}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(FormatDialogInt, HasNoThousandsSeparators)
{
    EXPECT_EQ(FormatDialogInt(32767), "32767");
    EXPECT_EQ(FormatDialogInt(1024), "1024");
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int, and negating that
    // literal would give a wider type.
    EXPECT_EQ(FormatDialogInt(-2147483647 - 1), "-2147483648");
}

// One press of an up-down control. `text` is the number in the edit, or nullopt if it holds none;
// `positionBefore` is the position remembered from earlier, which counts only when there is no
// number in the text.
struct StepCase {
    const char* name;
    std::optional<int> text;
    int delta;
    FieldRange range;
    std::optional<int> positionBefore;
    int result;
};

class StepTest : public testing::TestWithParam<StepCase> {};

TEST_P(StepTest, StaysInsideTheRange)
{
    const StepCase& c = GetParam();
    // UpDownStep changes the position it is given, and the test parameter is const, so it works on
    // a copy.
    std::optional<int> position = c.positionBefore;
    EXPECT_EQ(UpDownStep(c.text, c.delta, c.range, position), c.result);
    // The position must follow the result even when the step was stopped at a bound, since a later
    // step without a number in the text starts from it.
    EXPECT_EQ(position, c.result);
}

// The text wins over the position: 3 with position 40 steps down to 2, not 39. The step is taken
// first and then brought into range, so 40000 - 1 = 39999 ends at 32767. From INT_MAX or INT_MIN a
// plain int sum would overflow, yet the result must still be the near bound. With neither text nor
// position the result is the lowest value itself, 128 and not 129.
INSTANTIATE_TEST_SUITE_P(
    Steps, StepTest,
    testing::Values(StepCase{"UpFromText", 3, +1, kZoomRateRange, std::nullopt, 4},
                    StepCase{"DownFromText", 3, -1, kZoomRateRange, 40, 2},
                    StepCase{"UpAtHighest", 50, +1, kZoomRateRange, std::nullopt, 50},
                    StepCase{"DownAtLowest", 1, -1, kZoomRateRange, std::nullopt, 1},
                    StepCase{"UpFromBelow", 0, +1, kZoomRateRange, std::nullopt, 1},
                    StepCase{"DownFromAbove", 40000, -1, kMaxIterRange, std::nullopt, 32767},
                    StepCase{"UpFromIntMax", INT_MAX, +1, kMaxIterRange, std::nullopt, 32767},
                    StepCase{"DownFromIntMin", INT_MIN, -1, kScreenSizeRange, std::nullopt, 128},
                    StepCase{"SizeUp", 1000, +1, kScreenSizeRange, std::nullopt, 1001},
                    StepCase{"NoTextUsesPosition", std::nullopt, +1, kMaxIterRange, 200, 201},
                    StepCase{"NoTextNoPosition", std::nullopt, +1, kScreenSizeRange, std::nullopt,
                             128}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// A view state whose six values all differ from each other and from the
// defaults; the colours are asymmetric with their high bytes set.
RenderState ViewState()
{
    // The half size matches the size by integer division: 513 / 2 = 256.
    RenderState s;
    s.m_size = 513;
    s.m_halfSize = 256;
    s.m_zoomRate = 7;
    s.m_maxIter = 345;
    s.m_inColor = 0x7F123456;
    s.m_outColor = 0x80ABCDEF;
    s.m_force24 = 0;
    return s;
}

// One edit made in the dialog and the effect expected from it. `change` is a plain function
// pointer, so the lambdas in the table cannot capture anything.
struct EffectCase {
    const char* name;
    void (*change)(OptionsValues&);
    bool sizeChanged;
    bool mustRedraw;
};

class EffectTest : public testing::TestWithParam<EffectCase> {};

// The dialog's values start as a copy of the view's, so the only difference is what `change`
// makes. The comparison needs the view as it was: once ApplyOptionsValues has copied the values
// there is no difference left to find.
TEST_P(EffectTest, DecidesBeforeTheValuesAreCopied)
{
    const EffectCase& c = GetParam();
    const RenderState view = ViewState();
    OptionsValues dialog = ValuesOf(view);
    c.change(dialog);
    const OptionsEffect effect = DecideOptionsEffect(view, dialog);
    EXPECT_EQ(effect.sizeChanged, c.sizeChanged);
    EXPECT_EQ(effect.mustRedraw, c.mustRedraw);
}

// Zoom rate and force24 alone, or together, ask for no redraw, while the iteration count, either
// colour and the size do; only the size sets both flags. Colours are compared with their high
// byte, so 0x7F123456 to 0x00123456 counts as a change.
INSTANTIATE_TEST_SUITE_P(
    Changes, EffectTest,
    testing::Values(
        EffectCase{"Nothing", [](OptionsValues&) {}, false, false},
        EffectCase{"ZoomRateOnly", [](OptionsValues& v) { v.zoomRate = 8; }, false, false},
        EffectCase{"Force24Only", [](OptionsValues& v) { v.force24 = 1; }, false, false},
        EffectCase{"ZoomAndForce24", [](OptionsValues& v) { v.zoomRate = 50, v.force24 = 1; },
                   false, false},
        EffectCase{"MaxIter", [](OptionsValues& v) { v.maxIter = 346; }, false, true},
        EffectCase{"InColor", [](OptionsValues& v) { v.inColor = 0x7F123457; }, false, true},
        EffectCase{"OutColor", [](OptionsValues& v) { v.outColor = 0x81ABCDEF; }, false, true},
        EffectCase{"InColorHighByte", [](OptionsValues& v) { v.inColor = 0x00123456; }, false,
                   true},
        EffectCase{"Size", [](OptionsValues& v) { v.size = 514; }, true, true}),
    [](const testing::TestParamInfo<EffectCase>& info) { return std::string(info.param.name); });

TEST(ApplyOptionsValues, CopiesEachValueToItsMemberAndHalvesTheSize)
{
    RenderState state = ViewState();
    // Set to values the dialog does not hold, to show below that they survive. Both are exact in
    // binary floating point, so comparing with EXPECT_EQ is sound.
    state.m_scale = 0.25;
    state.m_centerX = -0.5;
    // Initialised by position: size, zoom rate, iterations, inside colour, outside colour,
    // force24. All six differ from each other and from the view's, so a swapped or skipped copy
    // fails a check.
    const OptionsValues dialog{129, 11, 4321, 0x01020304, 0xFE0A0B0C, 5};
    ApplyOptionsValues(state, dialog);
    EXPECT_EQ(state.m_size, 129);
    // An odd size shows the rounding: 129 / 2 gives 64.
    EXPECT_EQ(state.m_halfSize, 64);
    EXPECT_EQ(state.m_zoomRate, 11);
    EXPECT_EQ(state.m_maxIter, 4321);
    EXPECT_EQ(state.m_inColor, 0x01020304u);
    EXPECT_EQ(state.m_outColor, 0xFE0A0B0Cu);
    // The number is copied as it is, not reduced to 0 or 1.
    EXPECT_EQ(state.m_force24, 5);
    // The region is not the dialog's business.
    EXPECT_EQ(state.m_scale, 0.25);
    EXPECT_EQ(state.m_centerX, -0.5);
}

}  // namespace
