// SPDX-License-Identifier: GPL-3.0-or-later
// The forms users type for a machine, against the smbd fixture's "kinds"
// server (tests/support/smbd-fixture.sh kinds): each lists the same shares
// as the bare address, through the backend and through lanscry-list.

#include "testsupport/RunProgram.h"
#include "testsupport/SmbdFixture.h"

#include "netapi/NetapiShareSource.h"
#include "shares/EnumerateShares.h"
#include "shares/Utf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(NetapiShareSource& source, const std::u16string& server)
{
    std::vector<std::string> names;
    EnumerateShares(source, server, [&](std::unique_ptr<ShareItem> item) {
        names.push_back(Utf16ToUtf8(item->shareName));
    });
    return names;
}

std::string Tool()
{
    const char* bin = std::getenv("QM_BIN_DIR");
    return std::string(bin ? bin : ".") + "/lanscry-list";
}

// Forms of the fixture's address, and of the local computer, where it runs.
const char16_t* const kForms[] = {
    u"  127.0.0.1  ",
    u"\\\\127.0.0.1\\public",
    u"//127.0.0.1/public/dir",
    u"smb://127.0.0.1",
    u"SMB://127.0.0.1/PUBLIC",
    u"Smb://GUEST@LOCALHOST:445/x",
    u"smb://127.0.0.1:445/x",
    u"smb://[::1]:445/",
    u"::1",
    u"[::1]",
    u"SMB://[::1]/PUBLIC",
    u"\\\\[::1]\\PUBLIC",
    u"   ",
    u"SMB://",
};

}  // namespace

TEST(MachineForms, EveryFormListsTheSameShares)
{
    if (!FixtureIs("kinds"))
        GTEST_SKIP() << "needs tests/support/smbd-fixture.sh kinds <this test>";
    NetapiShareSource source;
    const std::vector<std::string> bare = Names(source, u"127.0.0.1");
    ASSERT_EQ(bare.size(), size_t(7)) << source.LastCall().reason;
    for (const char16_t* form : kForms) {
        SCOPED_TRACE(Utf16ToUtf8(form));
        EXPECT_EQ(Names(source, form), bare) << source.LastCall().reason;
        EXPECT_EQ(source.LastCall().status, 0u);
    }
}

TEST(MachineForms, TheToolTakesTheSameForms)
{
    if (!FixtureIs("kinds"))
        GTEST_SKIP() << "needs tests/support/smbd-fixture.sh kinds <this test>";
    const ProgramResult bare = RunProgram({Tool(), "127.0.0.1"}, StdinMode::Closed, 30);
    ASSERT_EQ(bare.exitCode, 0) << bare.err;
    ASSERT_FALSE(bare.out.empty());
    for (const char16_t* form : kForms) {
        SCOPED_TRACE(Utf16ToUtf8(form));
        const ProgramResult r = RunProgram({Tool(), Utf16ToUtf8(form)}, StdinMode::Closed, 30);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, bare.out);
    }
}
