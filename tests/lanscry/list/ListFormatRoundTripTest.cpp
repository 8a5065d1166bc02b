// SPDX-License-Identifier: GPL-3.0-or-later
// lanscry-list's lines can be read back exactly: every field unescapes to
// the text the server sent.
#include "ListFormat.h"

#include "shares/Utf.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Texts a server may send to confuse a reader of the list.
const std::u16string kHostile[] = {
    u"",
    u"plain",
    u"a\tb",
    u"a\\tb",  // a backslash and a t, not a tab
    u"C:\\tmp",
    u"C:\\\\srv\\\\",
    u"\\",
    u"\\\\",
    u"ends with a backslash\\",
    u"line\nbreak",
    u"\\n",
    u"cr\r\nlf",
    u"\x1B[31mred\x1B[0m",
    u"\\e[31m",
    u"\\x41 and \\u0041",
    std::u16string(u"nul\0x", 5),
    u"\x01\x1F\x7F",
    u"\u0085\u009B",
    u"\u202Eevil.exe",
    u"\u2028\u2029\u2066\u2069",
    u"PUBLIC",
    u"Public",
    u"public",
    u"B\u00FCcher \u65E5\u672C \U0001F4C1",
};

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

}  // namespace

TEST(ListFormat, BackslashesAreEscapedSoTabAndBackslashTDiffer)
{
    const std::pair<std::u16string, std::string> cases[] = {
        {u"C:\\tmp", "C:\\\\tmp"}, {u"a\tb", "a\\tb"},
        {u"a\\tb", "a\\\\tb"},     {u"\\\\srv\\data\\", "\\\\\\\\srv\\\\data\\\\"},
        {u"\\x41", "\\\\x41"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(EscapeField(text), expected) << expected;
}

TEST(ListFormat, EveryHostileTextRoundTrips)
{
    std::set<std::string> printed;
    for (const std::u16string& text : kHostile) {
        const std::string field = EscapeField(text);
        SCOPED_TRACE(field);
        // Nothing that splits a line or a field, or steers a terminal.
        for (const unsigned char c : field)
            EXPECT_TRUE(c >= 0x20 && c != 0x7F) << int(c);
        EXPECT_EQ(UnescapeField(field), text);
        // Distinct texts, names that differ only in case among them, print
        // distinct fields.
        EXPECT_TRUE(printed.insert(field).second);
    }
}

TEST(ListFormat, AWholeLineSplitsIntoItsFieldsAgain)
{
    for (const std::u16string& name : kHostile) {
        ShareItem item;
        item.shareName = name;
        item.shareType = 0x80000000u;
        item.currentUses = 7;
        item.sharePath = u"C:\\srv\\" + name;
        item.shareComment = name + u"\t" + name;
        const std::string line = FormatShareLine(item);
        ASSERT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        const std::vector<std::string> fields = SplitTabs(line.substr(0, line.size() - 1));
        ASSERT_EQ(fields.size(), size_t(5)) << line;
        EXPECT_EQ(UnescapeField(fields[0]), item.shareName);
        EXPECT_EQ(UnescapeField(fields[1]), u"Disk Drive");
        EXPECT_EQ(UnescapeField(fields[2]), u"7");
        EXPECT_EQ(UnescapeField(fields[3]), item.sharePath);
        EXPECT_EQ(UnescapeField(fields[4]), item.shareComment);
    }
}

TEST(ListFormat, UnescapeRefusesWhatEscapingNeverPrints)
{
    for (const char* field : {"\\", "a\\", "\\q", "\\x4", "\\xG1", "\\u12", "\\u12G4", "\\T"}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(UnescapeField(field), std::nullopt);
    }
    EXPECT_EQ(UnescapeField("\\x1b\\u202e"), std::u16string(u"\x1B\u202E"));  // either case
}
