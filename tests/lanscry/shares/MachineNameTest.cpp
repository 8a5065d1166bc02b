// SPDX-License-Identifier: GPL-3.0-or-later
// The host derived from a typed machine text, the key that says which names
// are one machine, and the run's recent machines.
#include "shares/MachineName.h"
#include "shares/RecentMachines.h"
#include "shares/Utf.h"
#include "testsupport/SameMachineCases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(MachineHost, EveryFormUsersTypeNamesItsHost)
{
    const std::u16string longHost = std::u16string(kMachineHostMax - 4, u'a') + u".org";
    const std::u16string longIpv6 = u"FE80:0000:0000:0000:0202:B3FF:FE1E:8329";
    struct Case {
        std::u16string typed;
        std::u16string host;
    };
    const Case cases[] = {
        // The local computer.
        {u"", u""},
        {u"   ", u""},
        {u"\t \u00A0", u""},
        {u"smb://", u""},
        {u"SMB://", u""},
        {u"  smb://  ", u""},
        {u"\\\\", u""},
        {u"//", u""},
        // Bare names and addresses, kept as they stand.
        {u"FILESERVER", u"FILESERVER"},
        {u"fileserver.example.org", u"fileserver.example.org"},
        {u"FILESERVER.EXAMPLE.ORG", u"FILESERVER.EXAMPLE.ORG"},
        {u"10.0.0.5", u"10.0.0.5"},
        {u"  FILESERVER\t", u"FILESERVER"},
        {u"B\u00DCRO", u"B\u00DCRO"},
        {longHost, longHost},
        {u"FE80::1", u"FE80::1"},
        {u"::1", u"::1"},
        {longIpv6, longIpv6},
        {u"FE80::1%ETH0", u"FE80::1%ETH0"},
        {u"[::1]", u"::1"},
        {u" [FE80::1] ", u"FE80::1"},
        {u"FS\\SHARE", u"FS\\SHARE"},  // no prefix: nothing is cut
        // Backslashes, as Windows writes them.
        {u"\\\\FS", u"FS"},
        {u"\\FS", u"FS"},
        {u"\\\\\\\\FS", u"FS"},
        {u"\\\\FS\\PUBLIC", u"FS"},
        {u"\\\\FS\\PUBLIC\\DIR\\FILE.TXT", u"FS"},
        {u"  \\\\FS\\PUBLIC  ", u"FS"},
        {u"\\\\10.0.0.5\\C$", u"10.0.0.5"},
        {u"\\\\[::1]\\PUBLIC", u"::1"},
        {u"\\\\FE80::1\\PUBLIC", u"FE80::1"},
        // Slashes, as Samba's tools write them.
        {u"//FS", u"FS"},
        {u"//FS/PUBLIC", u"FS"},
        {u"//FS/PUBLIC/DIR", u"FS"},
        {u"//[FE80::1]/PUBLIC", u"FE80::1"},
        {u"//FS:445/PUBLIC", u"FS"},
        {u"\\/FS\\PUBLIC", u"FS"},
        // URLs, the scheme in any case since typed letters become capitals.
        {u"smb://fs", u"fs"},
        {u"SMB://FS", u"FS"},
        {u"Smb://FS/", u"FS"},
        {u"SMB://FS/PUBLIC/DIR/", u"FS"},
        {u"SMB://FILESERVER.EXAMPLE.ORG/PUBLIC", u"FILESERVER.EXAMPLE.ORG"},
        {u"SMB://FS:445/PUBLIC", u"FS"},
        {u"SMB://[::1]", u"::1"},
        {u"\u017FMB://FS", u"\u017FMB://FS"},  // the long s is no s: no scheme
        {u"SMB://[::1]:445/PUBLIC", u"::1"},
        {u"SMB://[FE80::1%25ETH0]/X", u"FE80::1%ETH0"},  // a URL's escapes are decoded
        {u"SMB://B%C3%9CRO/X", u"B\u00DCRO"},
        {u"smb://b%c3%bcro/x", u"b\u00FCro"},  // an escape's digits in either case
        {u"SMB://100%/X", u"100%"},
        {u"//B%C3%9CRO", u"B%C3%9CRO"},
        {u"SMB://ALICE@FS/PUBLIC", u"FS"},
        {u"SMB://DOM;ALICE:PW@FS:139/PUBLIC", u"FS"},
        {u"SMB://FS?WORKGROUP=X", u"FS"},
        {u"SMB://FS#PART", u"FS"},
        {u"SMB:\\\\FS\\PUBLIC", u"FS"},
        {u"  SMB://FS/PUBLIC  ", u"FS"},
        {u"smb://" + longHost + u"/share", longHost},
        // Other schemes are not ours: the text is the host as it stands.
        {u"HTTP://FS", u"HTTP://FS"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MachineHost(c.typed), c.host) << Utf16ToUtf8(c.typed);
}

TEST(MachineHost, TheLimitHoldsAFullUrlOfTheLongestHost)
{
    const std::u16string longest = u"smb://DOMAIN;USER@[" + std::u16string(kMachineHostMax, u'A') +
                                   u"]:445/" + std::u16string(80, u'S') + u"/DIR";
    EXPECT_LE(longest.size(), kMachineTextMax);
    EXPECT_EQ(MachineHost(longest), std::u16string(kMachineHostMax, u'A'));
}

// The client library has no port setting: a port is refused unless it is
// 445, never dropped.
TEST(MachinePort, APortIsUsableOnlyAs445)
{
    struct Case {
        std::u16string typed;
        std::u16string port;
        bool usable;
    };
    const Case cases[] = {
        {u"FILESERVER", u"", true},
        {u"smb://host/x", u"", true},
        {u"smb://host:445/x", u"445", true},
        {u"smb://alice@[fe80::1]:445/x", u"445", true},
        {u"[::1]:445", u"445", true},
        {u"//host:0445", u"0445", true},
        {u"smb://host:4455/", u"4455", false},
        {u"\\\\host:139\\share", u"139", false},
        {u"[fe80::1]:8445", u"8445", false},
        {u"smb://host:99999999999999999999/", u"99999999999999999999", false},
        // A bare IPv6 address: its colons name no port.
        {u"fe80::1:445", u"", true},
        {u"smb://host:/x", u"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.typed));
        EXPECT_EQ(MachinePort(c.typed), c.port);
        EXPECT_EQ(MachinePortUsable(c.typed), c.usable);
    }
}

TEST(MachineKey, FoldsThenDropsOneDotAndOneLocal)
{
    const struct {
        const char* host;
        const char* key;
    } cases[] = {
        {"", ""},
        {".", ""},
        {"NAS", "nas"},
        {"nas.local", "nas"},
        {"NAS.LOCAL.", "nas"},
        {"Nas.LoCaL", "nas"},
        {"nas.", "nas"},
        {"nas..", "nas."},                 // one dot only
        {"nas.local.local", "nas.local"},  // one .local only
        {"nas.local..", "nas.local."},     // the dot that is left keeps .local
        {".local", ".local"},              // no name before it: kept whole
        {".local.", ".local"},
        {"x.local", "x"},
        {"local", "local"},
        {"nas.locale", "nas.locale"},
        {"nas.example.org", "nas.example.org"},
        {"10.0.0.1", "10.0.0.1"},
        {"FE80::1", "fe80::1"},
        {"B\xC3\x9C"
         "RO.LOCAL",
         "b\xC3\x9C"
         "ro"},  // only A-Z fold
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(MachineKey(std::string_view(c.host)), c.key);
        EXPECT_EQ(MachineKey(Utf8ToUtf16(c.host)), Utf8ToUtf16(c.key));
    }
}

TEST(MachineKey, SameKeyExactlyForOneMachine)
{
    for (const SameMachineCase& c : kSameMachineCases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b + ": " + c.why);
        EXPECT_EQ(MachineKey(std::string_view(c.a)) == MachineKey(std::string_view(c.b)), c.same);
        EXPECT_EQ(MachineKey(Utf8ToUtf16(c.a)) == MachineKey(Utf8ToUtf16(c.b)), c.same);
    }
}

// The recent machines keep one entry per machine, by MachineKey: the newer
// spelling replaces the older one.
TEST(RecentMachines, OneEntryPerMachine)
{
    for (const SameMachineCase& c : kSameMachineCases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b + ": " + c.why);
        RecentMachines recent;
        recent.Add(Utf8ToUtf16(c.a));
        recent.Add(Utf8ToUtf16(c.b));
        ASSERT_EQ(recent.Items().size(), c.same ? 1u : 2u);
        EXPECT_EQ(recent.Items().front(), Utf8ToUtf16(c.b));
    }
}

TEST(RecentMachines, NewestFirstOnceEachAtMostTen)
{
    using List = std::vector<std::u16string>;
    RecentMachines recent;
    EXPECT_TRUE(recent.Items().empty());
    recent.Add(u"ALPHA");
    recent.Add(u"\\\\BETA\\PUBLIC");
    recent.Add(u"  SMB://GAMMA/X ");
    EXPECT_EQ(recent.Items(), (List{u"GAMMA", u"BETA", u"ALPHA"}));

    // The same host in another form or case moves to the front, once.
    recent.Add(u"//alpha");
    EXPECT_EQ(recent.Items(), (List{u"alpha", u"GAMMA", u"BETA"}));

    // The local computer has no name to offer.
    for (const char16_t* local : {u"", u"   ", u"smb://", u"\\\\"})
        recent.Add(local);
    EXPECT_EQ(recent.Items().size(), size_t(3));

    // Past ten, the oldest go.
    for (int i = 0; i < 12; ++i)
        recent.Add(u"HOST" + Utf8ToUtf16(std::to_string(i)));
    ASSERT_EQ(recent.Items().size(), RecentMachines::kMax);
    EXPECT_EQ(recent.Items().front(), u"HOST11");
    EXPECT_EQ(recent.Items().back(), u"HOST2");
}
