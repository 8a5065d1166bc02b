// SPDX-License-Identifier: GPL-3.0-or-later
// Lanscry's enumeration against a server whose connection breaks in the
// middle: a relay of our own (tcp_fault_proxy) sits on 127.0.0.5:445 in
// front of the smbd fixture (3,000 shares) and cuts or stalls the first
// connection after a given number of bytes from the server. Each failure
// ends within a bounded time with fewer records or none, never prompts, and
// the next refresh through the same address lists everything again. Runs
// inside tests/support/smbd-fixture.sh many; elsewhere it skips.
#include "testsupport/RunProgram.h"
#include "testsupport/SmbdFixture.h"

#include "netapi/NetapiShareSource.h"
#include "shares/EnumerateShares.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kProxy = "127.0.0.5";
constexpr std::size_t kAllShares = 3001;  // share0001..share3000 and IPC$

// A folder of this process's own, removed when the process ends.
class ProcessFolder {
public:
    ProcessFolder()
    {
        std::string name = "/tmp/lanscry-fault-proxy-XXXXXX";
        if (mkdtemp(name.data()))
            m_path = name;
    }
    ~ProcessFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::string StatsFile()
{
    // Constructed on first use, so destroyed after every relay has ended.
    static const ProcessFolder folder;
    return folder.Path() + "/relay.stats";
}

// This process's statistics file, removed so that each relay starts a fresh
// one; named here, as the child's pid would name another.
std::string FreshStatsFile()
{
    const std::string stats = StatsFile();
    std::remove(stats.c_str());
    return stats;
}

// The relay on 127.0.0.5:445 in front of the fixture's smbd.
class Proxy : public TcpFaultRelay {
public:
    Proxy(const std::string& mode, unsigned long long after, int faulty)
        : TcpFaultRelay("127.0.0.5:445", "127.0.0.1:445", mode, after, faulty, FreshStatsFile())
    {
    }

    // Bytes the server sent on each connection that has ended, in order.
    static std::vector<unsigned long long> DownBytes()
    {
        std::vector<unsigned long long> out;
        std::ifstream in(StatsFile());
        std::string conn, up, down, fault, yes;
        int index = 0;
        unsigned long long upBytes = 0, downBytes = 0;
        while (in >> conn >> index >> up >> upBytes >> down >> downBytes >> fault >> yes)
            out.push_back(downBytes);
        return out;
    }
};

struct Listing {
    std::size_t records = 0;
    std::uint32_t status = 0;
    double seconds = 0;
};

Listing List(NetapiShareSource& source, const char16_t* server)
{
    Listing l;
    const auto start = std::chrono::steady_clock::now();
    EnumerateShares(source, server, [&](std::unique_ptr<ShareItem>) { ++l.records; });
    l.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    l.status = source.LastCall().status;
    return l;
}

std::string ListTool()
{
    return std::string(std::getenv("QM_BIN_DIR")) + "/lanscry-list";
}

// What the server sends for the whole enumeration, measured through a relay
// that passes everything. lanscry-list runs it: the Samba client library
// keeps its connections until the process ends.
unsigned long long FullEnumerationBytes()
{
    static unsigned long long bytes = 0;
    if (bytes)
        return bytes;
    Proxy proxy("pass", 0, 0);
    if (!proxy.Ready())
        return 0;
    const ProgramResult r = RunProgram({ListTool(), kProxy}, StdinMode::Closed, 60);
    if (r.exitCode != 0)
        return 0;
    // The relay writes its figures as it notices the end: up to 10 s.
    for (int i = 0; i < 500 && Proxy::DownBytes().empty(); ++i)
        usleep(20000);
    for (unsigned long long d : Proxy::DownBytes())
        bytes = std::max(bytes, d);
    return bytes;
}

#define REQUIRE_FIXTURE()                                                                          \
    do {                                                                                           \
        if (!FixtureIs("many"))                                                                    \
            GTEST_SKIP() << "needs tests/support/smbd-fixture.sh many";                            \
    } while (0)

TEST(LanscryFaults, CutAnywhereGivesNothingFastAndTheNextRefreshWorks)
{
    REQUIRE_FIXTURE();
    const unsigned long long total = FullEnumerationBytes();
    ASSERT_GT(total, 100000u) << "the full listing did not pass the relay";
    std::printf("[ measured ] full enumeration: %llu bytes from the server\n", total);
    // In the protocol's greeting, in the middle of the share records, just
    // before the end of the answer.
    for (const unsigned long long at : {100ull, total / 4, total / 2, total - 200}) {
        Proxy proxy("cut", at, 1);
        ASSERT_TRUE(proxy.Ready());
        NetapiShareSource source;
        const Listing cut = List(source, u"127.0.0.5");
        std::printf("[ measured ] cut after %llu bytes: %zu records, status %u, %.2f s\n", at,
                    cut.records, cut.status, cut.seconds);
        // One batch: everything or nothing. Cut within the answer, nothing;
        // the last bytes are the end of the session, after the records.
        if (at <= total / 2) {
            EXPECT_EQ(cut.records, 0u) << at;
            EXPECT_NE(cut.status, 0u) << at;
        } else {
            EXPECT_TRUE(cut.records == 0 || cut.records == kAllShares) << at;
        }
        EXPECT_LT(cut.seconds, 5.0) << at;
        const Listing next = List(source, u"127.0.0.5");
        EXPECT_EQ(next.records, kAllShares) << "refresh after the cut at " << at;
        EXPECT_EQ(next.status, 0u);
    }
}

TEST(LanscryFaults, StallEndsByTheClientsTimeOutAndTheNextRefreshWorks)
{
    REQUIRE_FIXTURE();
    const unsigned long long total = FullEnumerationBytes();
    ASSERT_GT(total, 100000u);
    // 0: the connection is accepted and nothing ever comes back.
    for (const unsigned long long at : {0ull, total / 2}) {
        Proxy proxy("stall", at, 1);
        ASSERT_TRUE(proxy.Ready());
        NetapiShareSource source;
        const Listing stalled = List(source, u"127.0.0.5");
        std::printf("[ measured ] stall after %llu bytes: %zu records, status %u, %.2f s\n", at,
                    stalled.records, stalled.status, stalled.seconds);
        EXPECT_EQ(stalled.records, 0u) << at;
        EXPECT_NE(stalled.status, 0u) << at;
        EXPECT_LT(stalled.seconds, 40.0) << at;
        const Listing next = List(source, u"127.0.0.5");
        EXPECT_EQ(next.records, kAllShares) << "refresh after the stall at " << at;
        EXPECT_LT(next.seconds, 5.0);
    }
}

TEST(LanscryFaults, TheProgramNeverPromptsOnACutConnection)
{
    REQUIRE_FIXTURE();
    const unsigned long long total = FullEnumerationBytes();
    ASSERT_GT(total, 100000u);
    Proxy proxy("cut", total / 2, 1);
    ASSERT_TRUE(proxy.Ready());
    const std::string tool = ListTool();
    const ProgramResult r = RunProgram({tool, kProxy}, StdinMode::Terminal, 60);
    std::printf("[ measured ] lanscry-list, cut mid-answer: %.2f s, exit %d\n", r.seconds,
                r.exitCode);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.terminal, "");
    EXPECT_NE(r.err.find("cannot list the shares of 127.0.0.5"), std::string::npos) << r.err;
    const ProgramResult again = RunProgram({tool, kProxy}, StdinMode::Terminal, 60);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    std::size_t lines = 0;
    for (char c : again.out)
        lines += c == '\n';
    EXPECT_EQ(lines, kAllShares);
}

TEST(LanscryFaults, ServerRestartedBetweenRefreshes)
{
    REQUIRE_FIXTURE();
    const char* ctl = std::getenv("LANSCRY_SMBD_CTL");
    ASSERT_NE(ctl, nullptr);
    const std::string stop = std::string(ctl) + " stop", start = std::string(ctl) + " start";
    Proxy proxy("pass", 0, 0);
    ASSERT_TRUE(proxy.Ready());
    NetapiShareSource source;
    ASSERT_EQ(List(source, u"127.0.0.5").records, kAllShares);

    // Restarted while nobody asked: the next refresh lists again.
    ASSERT_EQ(std::system(stop.c_str()), 0);
    ASSERT_EQ(std::system(start.c_str()), 0);
    const Listing afterRestart = List(source, u"127.0.0.5");
    std::printf("[ measured ] first refresh after a restart: %zu records, status %u, %.2f s\n",
                afterRestart.records, afterRestart.status, afterRestart.seconds);
    EXPECT_EQ(afterRestart.records, kAllShares);
    EXPECT_EQ(afterRestart.status, 0u);

    // A refresh while it is down gives nothing at once; once it is back,
    // the next one lists again.
    ASSERT_EQ(std::system(stop.c_str()), 0);
    const Listing down = List(source, u"127.0.0.5");
    std::printf("[ measured ] server down: %zu records, %.2f s\n", down.records, down.seconds);
    EXPECT_EQ(down.records, 0u);
    EXPECT_LT(down.seconds, 5.0);
    ASSERT_EQ(std::system(start.c_str()), 0);
    const Listing back = List(source, u"127.0.0.5");
    EXPECT_EQ(back.records, kAllShares);
    EXPECT_EQ(back.status, 0u);
}

}  // namespace
