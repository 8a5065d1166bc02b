// SPDX-License-Identifier: GPL-3.0-or-later
// Deep positions as text: the exact decimals, the shortest half-widths, the
// round trip to the same bits and characters, the messages, and what a
// reader of doubles makes of a deep text.
#include "engine/DeepText.h"
#include "engine/PositionText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Rounds the decimal to the nearest value of the given precision. The result of mpfr_set_str is
// not looked at, so callers must pass a well-formed number.
BigFloat Value(const char* decimal, long bits)
{
    BigFloat v(bits);
    mpfr_set_str(v.get(), decimal, 10, MPFR_RNDN);
    return v;
}

TEST(DeepText, NumbersAreWrittenExactlyAndShortest)
{
    // The text shows the stored binary value, not the decimal it came from: 0.1 at 8 bits is
    // 205/2048, which is exactly 0.10009765625. Zero keeps its sign.
    const struct {
        const char* value;
        long bits;
        const char* exact;
    } centres[] = {
        {"0", 64, "0"},
        {"-0", 64, "-0"},
        {"3", 64, "3"},
        {"-0.0625", 64, "-0.0625"},
        {"1180591620717411303424", 64, "1180591620717411303424"},  // 2^70
        {"0.1", 8, "0.10009765625"},
        {"-1.75", 400, "-1.75"},
    };
    for (const auto& c : centres)
        EXPECT_EQ(FormatDeepDecimal(Value(c.value, c.bits)), c.exact) << c.value;
    // Every digit is exact: read at more bits the text is the same value.
    for (const char* value : {"1e-30", "-0.7436438870371587", "1.2345678901234567e-200"}) {
        const BigFloat v = Value(value, 300);
        const std::string exact = FormatDeepDecimal(v);
        // Far more bits than the 300 of the original, so a digit dropped or rounded in the text
        // would show as a difference instead of being rounded away.
        BigFloat back(2000);
        // mpfr_set_str returns 0 only if the whole string is a valid number, so this also rules
        // out stray characters.
        EXPECT_EQ(mpfr_set_str(back.get(), exact.c_str(), 10, MPFR_RNDN), 0) << value;
        EXPECT_EQ(mpfr_cmp(back.get(), v.get()), 0) << value;
        // Even a value near 1e-200 is written out with its leading zeros, never with an exponent.
        EXPECT_EQ(exact.find('e'), std::string::npos) << value;
    }

    // Half-widths get few digits instead of the exact expansion: 1e-100 at 53 bits still reads
    // 1e-100. The rows also fix where the notation changes: 0.00001 and 1e16 are plain, 1e-6 and
    // 1e17 have an exponent.
    const struct {
        const char* value;
        const char* shortest;
    } scales[] = {
        {"2", "2"},
        {"1.5", "1.5"},
        {"1e-100", "1e-100"},
        {"4e-15", "4e-15"},
        {"0.00001", "0.00001"},
        {"1e-6", "1e-6"},
        {"1e16", "10000000000000000"},
        {"1e17", "1e17"},
        {"1.5e-9000", "1.5e-9000"},
    };
    for (const auto& c : scales)
        EXPECT_EQ(FormatDeepScale(Value(c.value, 53)), c.shortest) << c.value;
}

// The half-width must be parsed first, because the centre's parser takes it together with the
// picture size. The results are dereferenced unchecked, so the texts given here must be valid
// ones.
DeepSpot SpotAt(const char* re, const char* im, const char* scale, int h)
{
    DeepSpot spot;
    spot.view.scale = *ParseDeepScale("half-width", scale).value;
    spot.view.centerX = *ParseDeepCenter("center-re", re, spot.view.scale, h).value;
    spot.view.centerY = *ParseDeepCenter("center-im", im, spot.view.scale, h).value;
    return spot;
}

TEST(DeepText, SpotsComeBackToTheSameBitsAndCharacters)
{
    // Each spot is built for the same h it is later read with, since the picture size has a part
    // in the centre's precision.
    const struct {
        const char* what;
        DeepSpot spot;
        int h;
    } cases[] = {
        {"the full view", DeepSpot{}, 200},
        {"a deep spot",
         SpotAt("-1.7499576837060935036022145060706997072711057972625207793024283782028600"
                "3125",
                "0.00000000000000000000000000000000000000000000000000000000001",
                "1.0000000000000001e-100", 200),
         200},
        {"past the doubles",
         SpotAt("0.25000000000000000000000000000000000000000000000000000000000000000000001", "-0.5",
                "2.5e-400", 512),
         512},
        {"the deepest", SpotAt("-0.75", "0.1", "1.5e-9000", 64), 64},
    };
    // Iterates by copy because the spot is filled in below. The count is beyond 32767 but under
    // the 10000000 that the deep reader accepts.
    for (auto c : cases) {
        c.spot.maxIter = 9876543;
        c.spot.inColor = 0x7F123456;
        c.spot.outColor = 0x00ABCDEF;
        const std::string text = FormatDeepPositionText(c.spot);
        const DeepTextResult back = ParseDeepPositionText(text, c.h);
        ASSERT_TRUE(back.spot) << c.what << ": " << back.error << "\n" << text;
        // Both checks are needed: the first compares the values, the second would catch a value
        // that comes back equal but is then written differently.
        EXPECT_TRUE(SameDeepSpot(*back.spot, c.spot)) << c.what << "\n" << text;
        EXPECT_EQ(FormatDeepPositionText(*back.spot), text) << c.what;
        // A smaller picture keeps the bits of an exact decimal written at
        // a larger one.
        const DeepTextResult small = ParseDeepPositionText(text, 64);
        ASSERT_TRUE(small.spot) << c.what;
        // For a half-width near 1e-100 the precision rule gives 374 bits at h = 200 but 373 at h =
        // 64. Equal text shows that the reader did not cut the number to the smaller figure.
        EXPECT_EQ(FormatDeepPositionText(*small.spot), text) << c.what;
    }
}

TEST(DeepText, ReadersOfDoublesAndOfDecimalsShareTheText)
{
    // An exact-mode text reads in Deep Zoom as its decimals, rounded to
    // the bits of its depth (86 at 4e-14 in a 400-pixel picture).
    const SpotRecord record{4e-14, -0.7436438870371587, 0.1, 0x00400040, 0x00C0C0C0, 500};
    const DeepTextResult deep = ParseDeepPositionText(FormatPositionText(record), 200);
    ASSERT_TRUE(deep.spot) << deep.error;
    // The centre is 0.1 read at 86 bits, which is nearer to a tenth than the double in the record:
    // the reader works from the decimal text, not from a double.
    EXPECT_TRUE(SameBigFloat(deep.spot->view.centerY, Value("0.1", 86)));
    EXPECT_EQ(mpfr_get_d(deep.spot->view.centerX.get(), MPFR_RNDN), -0.7436438870371587);
    EXPECT_EQ(FormatDeepScale(deep.spot->view.scale), "4e-14");
    EXPECT_EQ(deep.spot->maxIter, 500);

    // A deep text reads as doubles where doubles hold it, and is refused
    // where they do not.
    DeepSpot spot = SpotAt("-0.75000000000000000000000000000000000001", "0.1", "1e-100", 200);
    spot.maxIter = 40000;
    const PositionTextResult shallow = ParsePositionText(FormatDeepPositionText(spot));
    ASSERT_TRUE(shallow.record) << shallow.error;
    // The final 1 lies far below a double's last digit, so the centre rounds to -0.75 and the text
    // is accepted. Lost digits are no reason for refusal.
    EXPECT_EQ(shallow.record->centerX, -0.75);
    EXPECT_EQ(shallow.record->scale, 1e-100);
    EXPECT_EQ(shallow.record->maxIter, 40000);
    // 1e-400 is below the smallest positive double and would become zero, so the reader must
    // refuse it.
    spot.view.scale = *ParseDeepScale("half-width", "1e-400").value;
    EXPECT_EQ(ParsePositionText(FormatDeepPositionText(spot)).error,
              "line 4: half-width '1e-400' is too small for a double");
    spot.view.scale = *ParseDeepScale("half-width", "1").value;
    spot.maxIter = 3000000000;
    EXPECT_EQ(ParsePositionText(FormatDeepPositionText(spot)).error,
              "line 5: iterations must be a whole number from -2147483648 to 2147483647, not "
              "'3000000000'");
}

TEST(DeepText, ReaderRefusesWithTheLineToBlame)
{
    const std::string head = "setscape-position=1\n";
    const std::string rest = "iterations=200\nin-color=#400040\nout-color=#C0C0C0\n";
    // Messages are compared whole, so a change of wording must be made here too. A missing key has
    // no line to blame and its message names none. The version 2 text lacks every key, yet the
    // version is what gets reported.
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {head + "center-re=nan\ncenter-im=0\nhalf-width=1\n" + rest,
         "line 2: center-re must be a decimal number, not 'nan'"},
        {head + "center-re=0\ncenter-im=1e30\nhalf-width=1\n" + rest,
         "line 3: center-im '1e30' is too large for Deep Zoom (at most 1.8e19)"},
        {head + "center-re=0\ncenter-im=0\nhalf-width=0\n" + rest,
         "line 4: half-width must be above 0, not '0'"},
        {head + "center-re=0\ncenter-im=0\nhalf-width=-1\n" + rest,
         "line 4: half-width must be above 0, not '-1'"},
        {head + "center-re=0\ncenter-im=0\nhalf-width=1e-9001\n" + rest,
         "line 4: half-width '1e-9001' is too small for Deep Zoom (at least 1e-9000)"},
        {head + "center-re=0\ncenter-im=0\nhalf-width=1e20\n" + rest,
         "line 4: half-width '1e20' is too large for Deep Zoom (at most 1.8e19)"},
        {head + "center-re=0\ncenter-im=0\nhalf-width=0x1p3\n" + rest,
         "line 4: half-width must be a decimal number, not '0x1p3'"},
        {head + "center-re=1.2.3\ncenter-im=0\nhalf-width=1\n" + rest,
         "line 2: center-re must be a decimal number, not '1.2.3'"},
        {head + "center-re=1e\ncenter-im=0\nhalf-width=1\n" + rest,
         "line 2: center-re must be a decimal number, not '1e'"},
        {head + "center-re=0\ncenter-im=0\nhalf-width=1\niterations=10000001\n" +
             "in-color=#400040\nout-color=#C0C0C0\n",
         "line 5: iterations must be a whole number from -2147483648 to 10000000, not "
         "'10000001'"},
        {head + "center-re=0\ncenter-im=0\nhalf-width=1\n" + rest + "center-re=1\n",
         "line 8: center-re is given twice (also on line 2)"},
        {head + "center-re=0\nhalf-width=1\n" + rest, "the position has no center-im line"},
        {"setscape-position=2\n", "line 1: version 2 of the position text is not known here; "
                                  "this program reads version 1"},
    };
    for (const auto& c : cases) {
        const DeepTextResult r = ParseDeepPositionText(c.text, 200);
        // A refusal must leave the spot empty as well as give the message, so callers can test
        // either.
        EXPECT_FALSE(r.spot) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
    }
}

}  // namespace

namespace {

TEST(DeepText, TextSpotsCarryTheirColoring)
{
    const std::string six = "setscape-position=1\ncenter-re=0\ncenter-im=0\nhalf-width=2\n"
                            "iterations=200\nin-color=#400040\nout-color=#C0C0C0\n";
    // An unknown name gives no mode, and of two coloring lines the first counts. A valid coloring
    // without the other six keys gives none either.
    const struct {
        std::string text;
        std::optional<ColoringMode> mode;
    } cases[] = {
        {six, std::nullopt},
        {six + "coloring=fire\n", ColoringMode::Fire},
        {"setscape-position=1\ncoloring = smooth\n" + six.substr(20), ColoringMode::Smooth},
        {six + "coloring=sepia\n", std::nullopt},
        {six + "coloring=inout\ncoloring=fire\n", ColoringMode::InOut},
        {"setscape-position=1\ncoloring=fire\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParsePositionColoring(c.text), c.mode) << c.text;
        // Readers of the six take the text as they take it without the line.
        std::string without;
        // Copies the text line by line, leaving out the coloring lines. Each text in the table
        // must end in a newline: without one find returns npos, the + 1 wraps to 0 and the loop
        // starts over.
        for (std::size_t at = 0; at < c.text.size();) {
            const std::size_t end = c.text.find('\n', at) + 1;
            // Only the first eight characters of the line are compared, so the spelling with
            // spaces before the equals sign is dropped too.
            if (c.text.compare(at, 8, "coloring") != 0)
                without += c.text.substr(at, end - at);
            at = end;
        }
        // Comparing the errors covers accepted and refused texts alike: the last case fails for
        // its missing keys, and must do so with the same message either way.
        EXPECT_EQ(ParsePositionText(c.text).error, ParsePositionText(without).error) << c.text;
    }
}

}  // namespace
