// SPDX-License-Identifier: GPL-3.0-or-later
// The libnetapi backend and lanscry-list against a real smbd. Run inside
// tests/support/smbd-fixture.sh, which says which server configuration is up
// through LANSCRY_FIXTURE; outside it every case skips.

#include "testsupport/RunProgram.h"
#include "testsupport/SmbdFixture.h"

#include "netapi/NetapiShareSource.h"
#include "shares/EnumerateShares.h"
#include "shares/Utf.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct Share {
    std::string name;
    std::uint32_t type;
    std::string path;
    std::string comment;
};

#define REQUIRE_FIXTURE(config)                                                                    \
    do {                                                                                           \
        if (!FixtureIs(config))                                                                    \
            GTEST_SKIP() << "needs the smbd fixture '" config                                      \
                         << "' (tests/support/smbd-fixture.sh " config " <this test>)";            \
    } while (0)

std::vector<Share> List(NetapiShareSource& source, const std::u16string& server)
{
    std::vector<Share> shares;
    EnumerateShares(source, server, [&](std::unique_ptr<ShareItem> item) {
        shares.push_back({Utf16ToUtf8(item->shareName), item->shareType,
                          Utf16ToUtf8(item->sharePath), Utf16ToUtf8(item->shareComment)});
    });
    return shares;
}

std::string Tool()
{
    const char* bin = std::getenv("QM_BIN_DIR");
    return std::string(bin ? bin : ".") + "/lanscry-list";
}

void Ctl(const char* what)
{
    const char* ctl = std::getenv("LANSCRY_SMBD_CTL");
    ASSERT_NE(ctl, nullptr);
    ASSERT_EQ(std::system((std::string(ctl) + " " + what).c_str()), 0) << what;
}

// A FILE credential cache that names user@EXAMPLE.TEST and holds no ticket
// (there is no KDC here): enough for Samba to take it for the user's cache.
// The file's name is unique: runs in other PID namespaces (whose process ids
// repeat) write and remove theirs in the same /tmp at the same time.
std::string WriteTicketlessCcache()
{
    char name[] = "/tmp/lanscry-test-ccache-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return std::string();
    close(fd);
    const std::string path = name;
    static const unsigned char bytes[] = {
        0x05, 0x04, 0x00, 0x00,                          // version 4, no header tags
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,  // principal: type 1, 1 component
        0x00, 0x00, 0x00, 0x0C, 'E',  'X',  'A',  'M',  'P', 'L', 'E', '.',
        'T',  'E',  'S',  'T',  0x00, 0x00, 0x00, 0x04, 'u', 's', 'e', 'r'};
    std::ofstream(path, std::ios::binary).write((const char*)bytes, sizeof bytes);
    chmod(path.c_str(), 0600);
    return path;
}

const std::vector<Share> kKinds = {
    {"public", 0, "C:\\var\\lib\\samba\\shares\\public", "Public files"},
    {"nocomment", 0, "C:\\var\\lib\\samba\\shares\\nocomment", ""},
    {"B\xC3\xBC"
     "cher",
     0, "C:\\var\\lib\\samba\\shares\\books",
     "\xC3\x9Cn\xC3\xAF"
     "c\xC3\xB6"
     "d\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x9C\x93"},
    {"hidden$", 0, "C:\\var\\lib\\samba\\shares\\hidden", "Hidden share"},
    {"lp", 1, "C:\\var\\lib\\samba\\spool", "Line printer"},
    {"odd", 0, "C:\\var\\lib\\samba\\shares\\odd", "tab\there \x1B[31mred"},
    {"IPC$", 0x80000003u, "C:\\tmp", "IPC Service (Lanscry test server)"},
};

bool SameShares(const std::vector<Share>& a, const std::vector<Share>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].path != b[i].path ||
            a[i].comment != b[i].comment)
            return false;
    return true;
}

std::string Describe(const std::vector<Share>& shares)
{
    std::string text;
    for (const Share& s : shares)
        text += s.name + " | " + std::to_string(s.type) + " | " + s.path + " | " + s.comment + "\n";
    return text;
}

}  // namespace

TEST(ServerKinds, BackendReadsEveryKindOfShareForEveryFormOfTheName)
{
    REQUIRE_FIXTURE("kinds");
    NetapiShareSource source;
    // "" is the local computer, where the fixture's smbd runs.
    for (const std::u16string server : {u"127.0.0.1", u"\\\\127.0.0.1", u"localhost", u""}) {
        SCOPED_TRACE(Utf16ToUtf8(server));
        const std::vector<Share> shares = List(source, server);
        EXPECT_TRUE(SameShares(shares, kKinds)) << Describe(shares);
        EXPECT_EQ(source.LastCall().status, 0u) << source.LastCall().reason;
        EXPECT_EQ(source.LastCall().credentials, ShareCredentials::Anonymous);
    }
}

TEST(ServerKinds, ToolPrintsOneEscapedLinePerShare)
{
    REQUIRE_FIXTURE("kinds");
    for (const StdinMode mode : {StdinMode::Closed, StdinMode::OpenPipe, StdinMode::Terminal}) {
        SCOPED_TRACE((int)mode);
        const ProgramResult r = RunProgram({Tool(), "127.0.0.1"}, mode, 20);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(
            r.out,
            "public\tDisk Drive\t0\tC:\\\\var\\\\lib\\\\samba\\\\shares\\\\public\tPublic files\n"
            "nocomment\tDisk Drive\t0\tC:\\\\var\\\\lib\\\\samba\\\\shares\\\\nocomment\t\n"
            "B\xC3\xBC"
            "cher\tDisk Drive\t0\tC:\\\\var\\\\lib\\\\samba\\\\shares\\\\books\t"
            "\xC3\x9Cn\xC3\xAF"
            "c\xC3\xB6"
            "d\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x9C\x93\n"
            "hidden$\tDisk Drive\t0\tC:\\\\var\\\\lib\\\\samba\\\\shares\\\\hidden\tHidden share\n"
            "lp\tPrint Queue\t0\tC:\\\\var\\\\lib\\\\samba\\\\spool\tLine printer\n"
            "odd\tDisk Drive\t0\tC:\\\\var\\\\lib\\\\samba\\\\shares\\\\odd\ttab\\there "
            "\\e[31mred\n"
            "IPC$\tInterprocess Communication\t1\tC:\\\\tmp\tIPC Service (Lanscry test server)\n");
        EXPECT_EQ(r.terminal, "");
    }
}

TEST(ServerKinds, KerberosOnlyWithACacheAndNeverAPrompt)
{
    REQUIRE_FIXTURE("kinds");
    const std::string ccache = WriteTicketlessCcache();
    ASSERT_FALSE(ccache.empty());

    // Chosen Kerberos with a cache that names a principal: one Kerberos
    // attempt, which fails without a KDC, and no fallback to a password.
    setenv("KRB5CCNAME", ("FILE:" + ccache).c_str(), 1);
    {
        NetapiShareSource source;
        EXPECT_TRUE(List(source, u"127.0.0.1").empty());
        EXPECT_EQ(source.LastCall().credentials, ShareCredentials::KerberosCcache);
        EXPECT_NE(source.LastCall().status, 0u);
    }
    // The choice made through the interface: anonymous although a cache exists.
    {
        NetapiShareSource source([] { return ShareCredentials::Anonymous; });
        EXPECT_TRUE(SameShares(List(source, u"127.0.0.1"), kKinds));
        EXPECT_EQ(source.LastCall().credentials, ShareCredentials::Anonymous);
    }
    // A cache file that cannot be read holds no ticket: anonymous.
    setenv("KRB5CCNAME", "FILE:/etc/hostname", 1);
    {
        NetapiShareSource source([] { return ShareCredentials::KerberosCcache; });
        EXPECT_TRUE(SameShares(List(source, u"127.0.0.1"), kKinds));
        EXPECT_EQ(source.LastCall().credentials, ShareCredentials::Anonymous);
    }
    // No cache at all.
    setenv("KRB5CCNAME", "FILE:/nonexistent/lanscry-ccache", 1);
    {
        NetapiShareSource source;
        EXPECT_TRUE(SameShares(List(source, u"127.0.0.1"), kKinds));
        EXPECT_EQ(source.LastCall().credentials, ShareCredentials::Anonymous);
    }
    unsetenv("KRB5CCNAME");

    // The tool with a terminal to prompt on, Kerberos required (-k): it
    // fails at once, and nothing was written to the terminal.
    const ProgramResult r = RunProgram({Tool(), "-k", "127.0.0.1"}, StdinMode::Terminal, 20,
                                       {"KRB5CCNAME=FILE:" + ccache});
    EXPECT_FALSE(r.timedOut);
    EXPECT_LT(r.seconds, 5.0);
    EXPECT_EQ(r.exitCode, 3);  // the server refused the logon
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.terminal, "");
    EXPECT_NE(r.err.find("credentials: Kerberos credential cache"), std::string::npos) << r.err;
    // Without -k the refused ticket is followed by anonymous, which this
    // server takes: the whole list, still without a prompt.
    const ProgramResult fallback =
        RunProgram({Tool(), "127.0.0.1"}, StdinMode::Terminal, 20, {"KRB5CCNAME=FILE:" + ccache});
    EXPECT_FALSE(fallback.timedOut);
    EXPECT_EQ(fallback.exitCode, 0) << fallback.err;
    EXPECT_NE(fallback.out.find("public\tDisk Drive"), std::string::npos) << fallback.out;
    EXPECT_NE(fallback.out.find("IPC$\tInterprocess Communication"), std::string::npos);
    EXPECT_EQ(fallback.terminal, "");
    EXPECT_EQ(fallback.err, "");
    unlink(ccache.c_str());
}

TEST(ServerKinds, FreshContextAfterAFailedCall)
{
    REQUIRE_FIXTURE("kinds");
    NetapiShareSource source;
    ASSERT_TRUE(SameShares(List(source, u"127.0.0.1"), kKinds));
    Ctl("stop");
    EXPECT_TRUE(List(source, u"127.0.0.1").empty());
    EXPECT_NE(source.LastCall().status, 0u);
    Ctl("start");
    // The same object lists again: the failed call's context was replaced.
    const std::vector<Share> shares = List(source, u"127.0.0.1");
    EXPECT_TRUE(SameShares(shares, kKinds)) << Describe(shares);
}

TEST(ServerKinds, AFailedCallGivesTheContextUp)
{
    REQUIRE_FIXTURE("kinds");
    NetapiShareSource first;
    ASSERT_EQ(List(first, u"127.0.0.1").size(), kKinds.size());
    // Nothing listens on 127.0.0.2.
    EXPECT_TRUE(List(first, u"127.0.0.2").empty());
    EXPECT_NE(first.LastCall().status, 0u);
    // The failed call freed the context, so another source may take it while
    // the first one lives.
    NetapiShareSource second;
    EXPECT_TRUE(SameShares(List(second, u"127.0.0.1"), kKinds));
    EXPECT_EQ(second.LastCall().status, 0u) << second.LastCall().reason;
}

TEST(ServerKinds, NoRecordAndNoPromptWhereNothingAnswers)
{
    REQUIRE_FIXTURE("kinds");
    // A port that accepts connections but never speaks: libnetapi's own
    // time-out (20 s) ends the call.
    const int tarpit = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(tarpit, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(445);
    inet_pton(AF_INET, "127.0.0.3", &address.sin_addr);
    ASSERT_EQ(bind(tarpit, (sockaddr*)&address, sizeof address), 0);
    ASSERT_EQ(listen(tarpit, 16), 0);

    struct Case {
        const char* server;
        StdinMode mode;
        double limit;
    };
    const Case cases[] = {
        {"127.0.0.2", StdinMode::Closed, 5},  // nothing listens
        {"127.0.0.2", StdinMode::Terminal, 5},
        {"192.0.2.1", StdinMode::OpenPipe, 5},  // no route
        {"no-such-host.invalid", StdinMode::Terminal, 5},
        {"127.0.0.3", StdinMode::Terminal, 30},  // listens, never answers
    };
    for (const Case& c : cases) {
        const ProgramResult r = RunProgram({Tool(), c.server}, c.mode, 60);
        std::printf("[ measured ] lanscry-list %s: %.2f s, exit %d\n", c.server, r.seconds,
                    r.exitCode);
        EXPECT_FALSE(r.timedOut) << c.server;
        EXPECT_LT(r.seconds, c.limit) << c.server;
        EXPECT_EQ(r.exitCode, 1) << c.server;
        EXPECT_EQ(r.out, "") << c.server;
        EXPECT_EQ(r.terminal, "") << c.server;
        EXPECT_NE(r.err.find("lanscry-list: cannot list the shares of"), std::string::npos)
            << r.err;
    }
    close(tarpit);
}

TEST(ManyShares, AllThreeThousandInServerOrder)
{
    REQUIRE_FIXTURE("many");
    NetapiShareSource source;
    const std::vector<Share> shares = List(source, u"127.0.0.1");
    ASSERT_EQ(shares.size(), 3001u);  // and IPC$
    for (int i = 1; i <= 3000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "share%04d", i);
        ASSERT_EQ(shares[i - 1].name, name);
        ASSERT_EQ(shares[i - 1].comment, "Share " + std::to_string(i) + " of 3000");
        ASSERT_EQ(shares[i - 1].path, "C:\\var\\lib\\samba\\shares\\many");
    }
    EXPECT_EQ(shares.back().name, "IPC$");

    const ProgramResult r = RunProgram({Tool(), "127.0.0.1"}, StdinMode::Closed, 30);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::size_t lines = 0;
    for (const char c : r.out)
        lines += c == '\n';
    EXPECT_EQ(lines, 3001u);
    EXPECT_EQ(r.out.rfind("share0001\tDisk Drive\t0\t", 0), 0u);
}

TEST(RefusedLogin, AnonymousListingGivesNothingQuickly)
{
    REQUIRE_FIXTURE("refused");
    // The server does list for its user: the refusal is of anonymous callers.
    const char* user = std::getenv("LANSCRY_USER");
    const char* password = std::getenv("LANSCRY_PASSWORD");
    ASSERT_TRUE(user && password);
    const ProgramResult member = RunProgram(
        {"/usr/bin/smbclient", "-L", "//127.0.0.1", "-U", std::string(user) + "%" + password},
        StdinMode::Closed, 20);
    ASSERT_EQ(member.exitCode, 0) << member.err;
    ASSERT_NE(member.out.find("Members only"), std::string::npos);

    NetapiShareSource source;
    EXPECT_TRUE(List(source, u"127.0.0.1").empty());
    EXPECT_NE(source.LastCall().status, 0u);

    for (const StdinMode mode : {StdinMode::Closed, StdinMode::OpenPipe, StdinMode::Terminal}) {
        const ProgramResult r = RunProgram({Tool(), "127.0.0.1"}, mode, 60);
        std::printf("[ measured ] lanscry-list refused (stdin mode %d): %.2f s\n", (int)mode,
                    r.seconds);
        EXPECT_FALSE(r.timedOut);
        EXPECT_LT(r.seconds, 5.0);
        EXPECT_EQ(r.exitCode, 3);  // the server refused the listing
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.terminal, "");
        EXPECT_NE(r.err.find("status "), std::string::npos) << r.err;
    }
}

TEST(ServerKinds, OneContextOwnerAndOneThread)
{
    REQUIRE_FIXTURE("kinds");
    NetapiShareSource first;
    ASSERT_EQ(List(first, u"127.0.0.1").size(), kKinds.size());
    {
        // libnetapi's context is the process's: a second source must not free it.
        NetapiShareSource second;
        EXPECT_TRUE(List(second, u"127.0.0.1").empty());
        EXPECT_EQ(second.LastCall().status, 170u);
    }
    EXPECT_EQ(List(first, u"127.0.0.1").size(), kKinds.size());
    std::uint32_t otherThreadStatus = 0;
    std::thread([&] {
        List(first, u"127.0.0.1");
        otherThreadStatus = first.LastCall().status;
    }).join();
    EXPECT_EQ(otherThreadStatus, 170u);
    EXPECT_EQ(List(first, u"127.0.0.1").size(), kKinds.size());
}
