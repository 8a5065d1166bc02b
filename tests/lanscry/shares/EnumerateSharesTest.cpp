// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/RefusalCases.h"
#include "testsupport/ScriptedShareSource.h"

#include "shares/EnumerateShares.h"
#include "shares/ShareCause.h"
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

TEST(WasRefused, NoRecordAndTheMachineRefusedTheCaller)
{
    for (const RefusalCase& c : RefusalCases()) {
        ShareListing listing;
        listing.cause = c.cause;
        listing.records = c.records;
        EXPECT_EQ(WasRefused(listing), c.refused) << c.Name();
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
        {"k\xC3\xBC"
         "che",
         u"K\u00FCCHE"},  // only a-z: ü stays
        {std::nullopt, u""},
    };
    for (const Case& c : cases) {
        ScriptedShareSource source;
        source.hostName = c.host;
        EXPECT_EQ(QueryComputerName(source), c.expected) << c.host.value_or("(failure)");
    }
}

// Which levels an enumeration asks for, and what a level-1 record holds.
TEST(EnumerateShares, AsksForLevelOneOnceWhereLevelTwoIsRefusedOrFailsTheClient)
{
    ShareFailure byCall(ShareCause::AccessDenied);
    byCall.refusedByCall = true;
    const ShareFailure treeConnect(ShareCause::AccessDenied, "NT_STATUS_ACCESS_DENIED");
    const ShareFailure logon(ShareCause::LogonFailure, "NT_STATUS_LOGON_FAILURE");
    ShareFailure crashed(ShareCause::ClientFailed);
    crashed.detail = "the listing helper ended on signal 11, Segmentation fault";
    struct Case {
        const char* what;
        ShareLevels levels;
        ShareFailure level2Failure;  // cause None: level 2 lists
        bool level2RecordsFirst;     // level 2 sends a batch before failing
        bool listsLevel1;
        std::vector<std::uint32_t> levelsAsked;
        ShareCause cause;
        std::uint32_t level;
        ShareCause levelOneBecause;
    };
    const ShareFailure none(ShareCause::None);
    const Case cases[] = {
        {"level 2 lists",
         ShareLevels::Auto,
         none,
         false,
         true,
         {2},
         ShareCause::None,
         2,
         ShareCause::None},
        {"refused by the call: level 1",
         ShareLevels::Auto,
         byCall,
         false,
         true,
         {2, 1},
         ShareCause::None,
         1,
         ShareCause::AccessDenied},
        {"the client failed: level 1",
         ShareLevels::Auto,
         crashed,
         false,
         true,
         {2, 1},
         ShareCause::None,
         1,
         ShareCause::ClientFailed},
        {"a refused tree connect is not the level",
         ShareLevels::Auto,
         treeConnect,
         false,
         true,
         {2},
         ShareCause::AccessDenied,
         2,
         ShareCause::None},
        {"a refused logon is not the level",
         ShareLevels::Auto,
         logon,
         false,
         true,
         {2},
         ShareCause::LogonFailure,
         2,
         ShareCause::None},
        {"records came first: no second list after them",
         ShareLevels::Auto,
         crashed,
         true,
         true,
         {2, 2},
         ShareCause::ClientFailed,
         2,
         ShareCause::None},
        {"a source without level 1",
         ShareLevels::Auto,
         byCall,
         false,
         false,
         {2},
         ShareCause::AccessDenied,
         2,
         ShareCause::None},
        {"level 2 only",
         ShareLevels::Level2,
         byCall,
         false,
         true,
         {2},
         ShareCause::AccessDenied,
         2,
         ShareCause::None},
        {"level 1 only",
         ShareLevels::Level1,
         byCall,
         false,
         true,
         {1},
         ShareCause::None,
         1,
         ShareCause::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedShareSource* self = nullptr;
        ScriptedShareSource source([&](std::size_t, std::uint32_t resumeIn) -> ScriptedAnswer {
            if (self->level == 1)
                return {NERR_Success, {ScriptedRecord{"one", STYPE_DISKTREE, "first", 0, {}}}, 0};
            if (c.level2Failure.cause == ShareCause::None)
                return {NERR_Success, {Disk("two")}, 0};
            if (c.level2RecordsFirst && resumeIn == 0)
                return {ERROR_MORE_DATA, {Disk("two")}, 1};
            self->failure = c.level2Failure;
            return {c.level2Failure.cause == ShareCause::ClientFailed ? 1359u : 5u, {}, 0};
        });
        self = &source;
        source.listsLevel1 = c.listsLevel1;
        std::vector<std::unique_ptr<ShareItem>> items;
        const ShareListing listing = EnumerateShares(
            source, u"SERVER",
            [&](std::unique_ptr<ShareItem> item) { items.push_back(std::move(item)); },
            kShareRecordLimit, c.levels);
        std::vector<std::uint32_t> asked;
        for (const ScriptedShareSource::Call& call : source.calls)
            asked.push_back(call.level);
        EXPECT_EQ(asked, c.levelsAsked);
        EXPECT_EQ(listing.cause, c.cause) << ShareCausePhrase(listing.cause);
        EXPECT_EQ(listing.level, c.level);
        EXPECT_EQ(listing.levelOneBecause, c.levelOneBecause);
        EXPECT_EQ(source.level, 2u) << "the source is left at level 2";
        if (c.levelOneBecause != ShareCause::None) {
            EXPECT_EQ(ShareListingText(listing), ShareLevelOneText(c.levelOneBecause) + u".");
        }
        EXPECT_EQ(source.outstanding(), 0u);
        for (const auto& item : items) {
            EXPECT_EQ(item->level, listing.level);
            if (item->level == 1) {
                // A level-1 record has neither a path nor a users count.
                EXPECT_EQ(item->sharePath, u"");
                EXPECT_EQ(UsersCellText(*item), u"");
                EXPECT_EQ(item->shareComment, u"first");
            } else {
                EXPECT_EQ(UsersCellText(*item), u"0");
            }
        }
    }
}

TEST(EnumerateShares, ANamedPortOtherThan445IsRefusedWithoutACall)
{
    ScriptedShareSource source;
    source.servers[u"smb://host:4455/"] = {Disk("a")};
    source.servers[u"smb://host:445/"] = {Disk("a")};
    std::size_t received = 0;
    const auto count = [&](std::unique_ptr<ShareItem>) { ++received; };
    const ShareListing refused = EnumerateShares(source, u"smb://host:4455/", count);
    EXPECT_EQ(refused.cause, ShareCause::PortNotSupported);
    EXPECT_EQ(refused.detail, "port 4455");
    EXPECT_TRUE(source.calls.empty());
    EXPECT_EQ(ShareListingText(refused),
              u"No shares: " + ShareCauseText(ShareCause::PortNotSupported) + u" (port 4455).");
    const ShareListing listed = EnumerateShares(source, u"smb://host:445/", count);
    EXPECT_TRUE(listed.Whole());
    EXPECT_EQ(received, 1u);
}
