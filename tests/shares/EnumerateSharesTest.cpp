#include "testsupport/ScriptedShareSource.h"

#include "shares/EnumerateShares.h"
#include "shares/ShareItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ScriptedRecord Disk(const std::string& name)
{
    return ScriptedRecord{name, STYPE_DISKTREE, "comment of " + name, 0, "C:\\" + name};
}

std::vector<std::unique_ptr<ShareItem>> Collect(ScriptedShareSource& source,
                                                const std::u16string& server = u"SERVER")
{
    std::vector<std::unique_ptr<ShareItem>> items;
    EnumerateShares(source, server,
                    [&](std::unique_ptr<ShareItem> item) { items.push_back(std::move(item)); });
    return items;
}

std::vector<std::uint32_t> ResumeHandlesIn(const ScriptedShareSource& source)
{
    std::vector<std::uint32_t> handles;
    for (const ScriptedShareSource::Call& call : source.calls)
        handles.push_back(call.resumeIn);
    return handles;
}

std::vector<std::u16string> Names(const std::vector<std::unique_ptr<ShareItem>>& items)
{
    std::vector<std::u16string> names;
    for (const auto& item : items)
        names.push_back(item->shareName);
    return names;
}

}  // namespace

TEST(EnumerateShares, FollowsMoreDataBatchesInOrderAndReleasesEachBufferOnce)
{
    ScriptedShareSource source({
        {ERROR_MORE_DATA, {Disk("a"), Disk("b")}, 17},
        {ERROR_MORE_DATA, {Disk("c")}, 42},
        {NERR_Success, {Disk("d"), Disk("e")}, 0},
    });
    const auto items = Collect(source);
    EXPECT_EQ(Names(items), (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"e"}));
    // The resume handle starts at 0 and is passed on as the source left it.
    EXPECT_EQ(ResumeHandlesIn(source), (std::vector<std::uint32_t>{0, 17, 42}));
    EXPECT_EQ(source.frees, 3);
    EXPECT_EQ(source.badFrees, 0);
    EXPECT_EQ(source.outstanding(), 0u);
    // Texts survive the release of their buffer.
    EXPECT_EQ(items[2]->shareComment, u"comment of c");
    EXPECT_EQ(items[2]->sharePath, u"C:\\c");
}

TEST(EnumerateShares, FailureAfterMoreDataKeepsExactlyTheFirstBatch)
{
    ScriptedShareSource source({
        {ERROR_MORE_DATA, {Disk("first"), Disk("second"), Disk("third")}, 3},
        {5 /* access denied */, {}, 0, false},
        {NERR_Success, {Disk("never")}, 0},
    });
    const auto items = Collect(source);
    EXPECT_EQ(Names(items), (std::vector<std::u16string>{u"first", u"second", u"third"}));
    EXPECT_EQ(source.calls.size(), 2u) << "no call after the failure";
    EXPECT_EQ(source.frees, 1);
    EXPECT_EQ(source.badFrees, 0);
}

TEST(EnumerateShares, FailingCallsDeliverNothing)
{
    // Statuses that are neither success nor more data, including one with
    // records in its buffer: none of them is read.
    for (const std::uint32_t status : {5u, 53u, 1003u, 2114u, 0xC0000022u, 233u, 235u}) {
        SCOPED_TRACE(status);
        ScriptedShareSource source({{status, {}, 0, false}});
        EXPECT_TRUE(Collect(source).empty());
        EXPECT_EQ(source.frees, 0) << "nothing to release after a failure";
        EXPECT_EQ(source.calls.size(), 1u);
    }
}

TEST(EnumerateShares, SuccessWithZeroEntriesReleasesTheBufferOnce)
{
    ScriptedShareSource source({{NERR_Success, {}, 0}});
    EXPECT_TRUE(Collect(source).empty());
    EXPECT_EQ(source.frees, 1);
    EXPECT_EQ(source.badFrees, 0);
    EXPECT_EQ(source.outstanding(), 0u);
}

TEST(EnumerateShares, MissingTextsBecomeEmptyAndFieldsAreCopiedInFull)
{
    const std::string longComment(100000, 'x');
    ScriptedShareSource source(
        {{NERR_Success,
          {
              {std::nullopt, 0x80000003u, std::nullopt, 7, std::nullopt},
              {"B\xC3\xBC"
               "cher",
               STYPE_PRINTQ, longComment, 4294967295u, "C:\\\xE6\x97\xA5\xE6\x9C\xAC"},
              {"", 0x40000000u, "", 0, ""},
          },
          0}});
    const auto items = Collect(source);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->shareName, u"");
    EXPECT_EQ(items[0]->sharePath, u"");
    EXPECT_EQ(items[0]->shareComment, u"");
    EXPECT_EQ(items[0]->shareType, 0x80000003u);
    EXPECT_EQ(items[0]->currentUses, 7u);
    EXPECT_EQ(items[1]->shareName, u"B\u00FCcher");
    EXPECT_EQ(items[1]->sharePath, u"C:\\\u65E5\u672C");
    EXPECT_EQ(items[1]->shareComment, std::u16string(100000, u'x'));
    EXPECT_EQ(items[1]->shareType, STYPE_PRINTQ);
    EXPECT_EQ(items[1]->currentUses, 4294967295u);
    EXPECT_EQ(items[2]->shareType, 0x40000000u);
}

TEST(EnumerateShares, PassesTheServerTextUnchanged)
{
    for (const std::u16string& server :
         {std::u16string(), std::u16string(u"\\\\Host"), std::u16string(u"mIxEd.example"),
          std::u16string(u" spaced ")}) {
        ScriptedShareSource source({{NERR_Success, {Disk("x")}, 0}});
        Collect(source, server);
        ASSERT_EQ(source.calls.size(), 1u);
        EXPECT_EQ(source.calls[0].server, server);
    }
}

TEST(QueryComputerName, UpperCasesTheWholeHostName)
{
    struct Case {
        std::optional<std::string> host;
        std::u16string expected;
    };
    const Case cases[] = {
        {"lanscry", u"LANSCRY"},
        {"build-host.example.org", u"BUILD-HOST.EXAMPLE.ORG"},
        {"a-very-long-host-name-beyond-fifteen-characters",
         u"A-VERY-LONG-HOST-NAME-BEYOND-FIFTEEN-CHARACTERS"},
        {"Mixed09", u"MIXED09"},
        {std::nullopt, u""},
    };
    for (const Case& c : cases) {
        ScriptedShareSource source;
        source.hostName = c.host;
        EXPECT_EQ(QueryComputerName(source), c.expected) << c.host.value_or("(failure)");
    }
}
