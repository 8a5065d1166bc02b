// SPDX-License-Identifier: GPL-3.0-or-later
// Share enumeration against answers no sound server gives: "more data" for
// ever, the same batch again and again, huge texts and record counts. Each
// enumeration ends, delivers what the batches held up to where it stopped,
// and releases every buffer once.
#include "shares/EnumerateShares.h"
#include "testsupport/ScriptedShareSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace {

struct Outcome {
    std::vector<std::unique_ptr<ShareItem>> items;
    int calls = 0;
    double seconds = 0;
};

Outcome Enumerate(ScriptedShareSource& source)
{
    Outcome out;
    const auto start = std::chrono::steady_clock::now();
    EnumerateShares(source, u"hostile",
                    [&](std::unique_ptr<ShareItem> item) { out.items.push_back(std::move(item)); });
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.calls = (int)source.calls.size();
    EXPECT_EQ(source.badFrees, 0);
    EXPECT_TRUE(source.releasedBeforeEveryCall());
    EXPECT_EQ(source.outstanding(), 0u);
    return out;
}

ScriptedRecord Named(const std::string& name)
{
    return ScriptedRecord{name, 0, "", 0, ""};
}

struct EndlessCase {
    const char* name;
    ScriptedShareSource::Script script;
    std::size_t records;  // delivered before the enumeration gives up
    int calls;
};

TEST(HostileShares, MoreDataWithoutProgressEnds)
{
    const EndlessCase cases[] = {
        {"no records, same handle",
         [](std::size_t, std::uint32_t) {
             return ScriptedAnswer{234, {}, 0};
         },
         0, 1},
        {"no records, new handle each time",
         [](std::size_t call, std::uint32_t) {
             return ScriptedAnswer{234, {}, (std::uint32_t)call + 1};
         },
         0, 1},
        {"the same two records, handle never moves",
         [](std::size_t, std::uint32_t r) {
             return ScriptedAnswer{234, {Named("a"), Named("b")}, r};
         },
         2, 1},
        {"one good batch, then no progress",
         [](std::size_t call, std::uint32_t) {
             return call == 0 ? ScriptedAnswer{234, {Named("a")}, 7} : ScriptedAnswer{234, {}, 7};
         },
         1, 2},
        // Sound chains are unchanged: three batches, then the final one.
        {"three batches then success",
         [](std::size_t call, std::uint32_t) {
             return ScriptedAnswer{
                 call < 3 ? 234u : 0u, {Named(std::to_string(call))}, (std::uint32_t)call + 1};
         },
         4, 4},
        {"first batch then failure",
         [](std::size_t call, std::uint32_t) {
             return call == 0 ? ScriptedAnswer{234, {Named("a"), Named("b")}, 1}
                              : ScriptedAnswer{1722, {}, 0};
         },
         2, 2},
    };
    for (const EndlessCase& c : cases) {
        ScriptedShareSource source(c.script);
        const Outcome out = Enumerate(source);
        EXPECT_FALSE(source.limitReached) << c.name << ": the enumeration did not end";
        EXPECT_EQ(out.items.size(), c.records) << c.name;
        EXPECT_EQ(out.calls, c.calls) << c.name;
    }
}

TEST(HostileShares, HugeTextsAndCountsArriveWhole)
{
    std::vector<std::string> smallNames;
    for (int i = 0; i < 50; ++i)
        smallNames.push_back(std::string(1, 's') + std::to_string(i));
    // Three texts of 16 MiB in one record (one of them all four-byte
    // characters), 200,000 records with no texts, then a chain of 1,000
    // batches of 50 records.
    const std::string big(16u << 20, 'x');
    std::string astral;
    for (std::size_t i = 0; i < (4u << 20); ++i)
        astral += "\xF0\x9F\x98\x80";
    ScriptedShareSource source([&](std::size_t call, std::uint32_t) {
        ScriptedAnswer a{234, {}, (std::uint32_t)call + 1};
        if (call == 0) {
            a.records.push_back(ScriptedRecord{big, 0xFFFFFFFFu, astral, 0x80000000u, big});
        } else if (call == 1) {
            a.records.assign(200000, ScriptedRecord{});  // no texts at all
        } else {
            for (int i = 0; i < 50; ++i)
                a.records.push_back(Named(smallNames[i]));
            if (call == 1001)
                a.status = 0;
        }
        return a;
    });
    const Outcome out = Enumerate(source);
    ASSERT_EQ(out.items.size(), 1u + 200000u + 1000u * 50u);
    EXPECT_EQ(out.calls, 1002);
    EXPECT_EQ(out.items[0]->shareName.size(), big.size());
    EXPECT_EQ(out.items[0]->sharePath.size(), big.size());
    EXPECT_EQ(out.items[0]->shareComment.size(), 2 * (astral.size() / 4));
    EXPECT_EQ(out.items[0]->shareComment.substr(0, 2), u"\U0001F600");
    EXPECT_EQ(ShareTypeText(out.items[0]->shareType), u"Unknown");
    EXPECT_EQ(UsersText(out.items[0]->currentUses), u"-2147483648");
    EXPECT_TRUE(out.items[1]->shareName.empty() && out.items[200000]->sharePath.empty());
    EXPECT_EQ(out.items.back()->shareName, u"s49");
    std::printf("huge enumeration: %zu records, %d calls, %.2f s\n", out.items.size(), out.calls,
                out.seconds);
    EXPECT_LT(out.seconds, 30.0);
}

}  // namespace
