// SPDX-License-Identifier: GPL-3.0-or-later
// The share list's ordering and column widths.
#include "shares/CompareShares.h"
#include "shares/ColumnWidths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the order of two share records in a chosen column and the division of the list's width
// among its columns. Rows of kCases go through CompareShares in both directions and with the
// records swapped, while CompareNoCase is also tested directly for its exact values. The width
// tests check the split of what the fixed columns leave, first on plain numbers and then with a
// text measuring function. The record builder takes the name first and defaults the rest, so a row
// spells out little beyond what its column compares.
ShareItem Share(std::u16string name, std::uint32_t type = 0, std::uint32_t uses = 0,
                std::u16string path = u"", std::u16string comment = u"")
{
    ShareItem s;
    s.shareName = std::move(name);
    s.shareType = type;
    s.currentUses = uses;
    s.sharePath = std::move(path);
    s.shareComment = std::move(comment);
    return s;
}

// Reduces a result to -1, 0 or 1, so the table does not depend on its size: for -7 this is 0 - 1 =
// -1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

struct CompareCase {
    const char* what;
    ShareItem a;
    ShareItem b;
    // 0 name, 1 type, 2 users, 3 path, 4 comment; any other number compares as equal.
    int column;
    int expected;  // sign of the ascending result
};

class CompareSharesTable : public testing::TestWithParam<CompareCase> {};

TEST_P(CompareSharesTable, AscendingAndDescending)
{
    const CompareCase& c = GetParam();
    EXPECT_EQ(Sign(CompareShares(c.a, c.b, c.column, true)), c.expected) << c.what;
    // Descending is the exact negation, so records that are equal stay equal in both directions.
    EXPECT_EQ(Sign(CompareShares(c.a, c.b, c.column, false)), -c.expected) << c.what;
    // Swapping the records reverses the order.
    EXPECT_EQ(Sign(CompareShares(c.b, c.a, c.column, true)), -c.expected) << c.what;
}

// Several rows for later columns give the names in the opposite order, such as "z" with type 0
// against "a" with type 1, so a comparison that fell back to the name would fail. The surrogate
// row holds because the pair starts with 0xD83D, below 0xE000, although its code point is the
// higher one.
const CompareCase kCases[] = {
    {"names ordered", Share(u"alpha"), Share(u"beta"), 0, -1},
    {"names equal up to the case of A-Z", Share(u"Public"), Share(u"pUBLIC"), 0, 0},
    {"underscore before every letter", Share(u"_x"), Share(u"ax"), 0, -1},
    {"underscore before upper-case letters too", Share(u"_x"), Share(u"Zx"), 0, -1},
    {"prefix first", Share(u"data"), Share(u"DATA2"), 0, -1},
    {"empty name before any", Share(u""), Share(u"a"), 0, -1},
    {"dollar of IPC$ after the letters", Share(u"IPC$"), Share(u"IPC"), 0, 1},
    {"UTF-16 code units beyond ASCII, no folding", Share(u"\u00e9"), Share(u"\u00c9"), 0, 1},
    {"beyond ASCII after z", Share(u"\u00c0"), Share(u"z"), 0, 1},
    {"surrogate pair above U+E000 by code unit", Share(u"\U0001F600"), Share(u"\uE000"), 0, -1},
    {"type by code: disk before printer", Share(u"z", 0), Share(u"a", 1), 1, -1},
    {"type: IPC before unknown 4", Share(u"a", 3), Share(u"b", 4), 1, -1},
    {"type: unknown 0x40000000 before special disk", Share(u"a", 0x40000000u),
     Share(u"b", 0x80000000u), 1, -1},
    {"type: special disk after plain IPC", Share(u"a", 0x80000000u), Share(u"b", 3), 1, 1},
    {"type: equal codes", Share(u"a", 1), Share(u"b", 1), 1, 0},
    {"users: 9 before 10", Share(u"a", 0, 9), Share(u"b", 0, 10), 2, -1},
    {"users: unsigned, 0xFFFFFFFF after 1", Share(u"a", 0, 0xFFFFFFFFu), Share(u"b", 0, 1), 2, 1},
    {"users: equal counts", Share(u"a", 0, 7), Share(u"b", 0, 7), 2, 0},
    {"path without regard to case", Share(u"a", 0, 0, u"C:\\Data"), Share(u"b", 0, 0, u"c:\\data"),
     3, 0},
    {"path ordered", Share(u"z", 0, 0, u"C:\\A"), Share(u"a", 0, 0, u"C:\\B"), 3, -1},
    {"comment ordered", Share(u"a", 0, 0, u"", u"Printer"), Share(u"b", 0, 0, u"", u"disk"), 4, 1},
    {"comment equal up to case", Share(u"a", 0, 0, u"", u"Home"), Share(u"b", 0, 0, u"", u"HOME"),
     4, 0},
    {"column 5 gives 0", Share(u"a", 0, 1), Share(u"b", 1, 2), 5, 0},
    {"column -1 gives 0", Share(u"a", 0, 1), Share(u"b", 1, 2), -1, 0},
};

INSTANTIATE_TEST_SUITE_P(Columns, CompareSharesTable, testing::ValuesIn(kCases));

// Here the values themselves are checked, -1, 0 and 1, without going through Sign.
TEST(CompareNoCase, ExactSigns)
{
    EXPECT_EQ(CompareNoCase(u"ABC", u"abc"), 0);
    EXPECT_EQ(CompareNoCase(u"abc", u"abd"), -1);
    EXPECT_EQ(CompareNoCase(u"abd", u"ABC"), 1);
    EXPECT_EQ(CompareNoCase(u"", u""), 0);
    // '[' (0x5B) lies between 'Z' and 'a': folding makes it sort before letters.
    EXPECT_EQ(CompareNoCase(u"[", u"A"), -1);
    // Only A-Z fold: Ü and ü are two letters, in code-unit order.
    EXPECT_EQ(CompareNoCase(u"\u00DC", u"\u00FC"), -1);
}

struct WidthCase {
    int client, users, scroll;
    int name, type;
};

class ColumnWidthTable : public testing::TestWithParam<WidthCase> {};

TEST_P(ColumnWidthTable, SplitsTheRest)
{
    const WidthCase& c = GetParam();
    const NameTypeWidths w = ComputeColumnWidths(c.client, c.users, c.scroll);
    EXPECT_EQ(w.nameWidth, c.name);
    EXPECT_EQ(w.typeWidth, c.type);
    // Whatever the rounding, the five columns together fill the client width less the scroll bar;
    // the two 90s are the path and comment columns.
    EXPECT_EQ(w.nameWidth + w.typeWidth + c.users + 90 + 90, c.client - c.scroll);
}

// For 600 the rest is 600 - 17 - 40 - 180 = 363, and the odd pixel goes to the name: 182 and 181.
// For 232 it is -5: half of it truncated is -2 for the type, which leaves -3 for the name;
// rounding down would swap the two.
INSTANTIATE_TEST_SUITE_P(Widths, ColumnWidthTable,
                         testing::Values(WidthCase{600, 40, 17, 182, 181},
                                         WidthCase{601, 40, 17, 182, 182},
                                         // rest -5: truncation toward zero, not floor
                                         WidthCase{232, 40, 17, -3, -2},
                                         WidthCase{237, 40, 17, 0, 0}));

TEST(ListColumnWidths, MeasuresTheUsersHeading)
{
    std::u16string measured;
    const ColumnWidths c = ListColumnWidths(600, 17, u"Users", [&](std::u16string_view t) {
        measured = std::u16string(t);
        return 8 * (int)t.size();
    });
    EXPECT_EQ(measured, u"Users");
    EXPECT_EQ(c.widths[0], 182);
    EXPECT_EQ(c.widths[1], 181);
    EXPECT_EQ(c.widths[2], 40);
    EXPECT_EQ(c.widths[3], 90);
    EXPECT_EQ(c.widths[4], 90);
}

}  // namespace
