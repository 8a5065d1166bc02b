// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SettingsRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SettingsRules, NamesDefaultsAndOrder)
{
    // Both arrays are matched to kSettings by position, so a setting added to the table or moved
    // within it needs the same change in each of them.
    const char* names[] = {"In Color",  "Out Color",      "Force 24-bit",
                           "Zoom Rate", "Max Iterations", "Window Size"};
    const std::uint32_t defaults[] = {0x00400040u, 0x00C0C0C0u, 1u, 3u, 200u, 400u};
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        EXPECT_EQ(kSettings[i].name, names[i]);
        EXPECT_EQ(kSettings[i].defaultPattern, defaults[i]);
    }
}

TEST(SettingsRules, WindowSizeClampIsSigned)
{
    // The row 0xFFFFFFFF tells a signed comparison from an unsigned one: as a signed number it is
    // -1 and clamps up to 128, while an unsigned reading would be huge and clamp down to 1024.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {100, 128},        {5000, 1024}, {-5, 128},
        {129, 129},        {128, 128},   {1024, 1024},
        {1025, 1024},      {127, 128},   {(std::int32_t)0xFFFFFFFFu, 128},
        {2147483647, 1024}};
    for (auto [in, out] : cases)
        EXPECT_EQ(ClampWindowSize(in), out) << in;
}

TEST(SettingsRules, StoredTextsAndTheirPatterns)
{
    // A text is accepted from -2147483648 to 4294967295, and both readings end as one 32-bit
    // pattern, so "-1" and "4294967295" give the same bits. One step beyond either end is refused,
    // not wrapped.
    struct Case {
        const char* text;
        bool valid;
        std::uint32_t pattern;
    } cases[] = {
        {"0", true, 0},
        {"200", true, 200},
        {"4294967295", true, 0xFFFFFFFFu},
        {"-1", true, 0xFFFFFFFFu},
        {"-2147483648", true, 0x80000000u},
        {"2147483648", true, 0x80000000u},
        {" 42 ", true, 42},
        {"+7", true, 7},
        {"4294967296", false, 0},
        {"-2147483649", false, 0},
        {"", false, 0},
        {"abc", false, 0},
        {"12abc", false, 0},
        {"1.5", false, 0},
        {"0x10", false, 0},
        {"-", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        const auto p = ParseStoredPattern(c.text);
        EXPECT_EQ(p.has_value(), c.valid) << '"' << c.text << '"';
        // An empty optional must not be dereferenced; a wrong verdict has already been reported by
        // the check above.
        if (p && c.valid) {
            EXPECT_EQ(*p, c.pattern) << c.text;
        }
    }
}

TEST(SettingsRules, PatternsAreWrittenUnsigned)
{
    EXPECT_EQ(std::string(FormatPattern(0xFFFFFFFFu).data()), "4294967295");
    EXPECT_EQ(std::string(FormatPattern(0x7F123456u).data()), "2131899478");
    EXPECT_EQ(std::string(FormatPattern(0).data()), "0");
}

}  // namespace
