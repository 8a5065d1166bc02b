// SPDX-License-Identifier: GPL-3.0-or-later
// Each cause of a failed listing produced for real, and found by the libnetapi
// backend and lanscry-list: inside tests/support/smbd-fixture.sh refused (a
// server that refuses anonymous listing, a user whose password is known, a
// network namespace whose only interface is lo), with the TCP fault relay in
// front of the server, an address where nothing listens, a name that does
// not resolve, a 10.x address without a route and a private mount without
// /etc/samba/smb.conf. Against the other servers that turn a listing away
// or answer it in their own way, lanscry-list's exit status, output and
// first error line: the smbd fixture's kinds (ports, several machines, a
// namespace without a network interface), ntlmoff, smb1 and encrypt, and
// impacket's server (tests/support/impacket-fixture.sh stock, level1,
// level1user, smb1). Outside the fixtures the cases skip.
#include "testsupport/RunProgram.h"
#include "testsupport/SmbdFixture.h"

#include "netapi/NetapiShareSource.h"
#include "shares/EnumerateShares.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

#define REQUIRE_FIXTURE(config)                                                                    \
    do {                                                                                           \
        if (!FixtureIs(config))                                                                    \
            GTEST_SKIP() << "needs tests/support/smbd-fixture.sh " config;                         \
    } while (0)

// The impacket fixture is the one that names its shares' file.
#define REQUIRE_IMPACKET(config)                                                                   \
    do {                                                                                           \
        if (!FixtureIs(config) || !std::getenv("LANSCRY_SHARES_FILE"))                             \
            GTEST_SKIP() << "needs tests/support/impacket-fixture.sh " config;                     \
    } while (0)

std::string Tool()
{
    return ProgramIn("QM_BIN_DIR", "lanscry-list");
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The fault relay on 127.0.0.7:445 in front of the fixture's smbd, faulting
// every connection (the first 1000) in `mode` once the server has sent
// `after` bytes.
std::unique_ptr<TcpFaultRelay> Relay(const char* mode, unsigned long long after)
{
    return std::make_unique<TcpFaultRelay>("127.0.0.7:445", "127.0.0.1:445", mode, after, 1000,
                                           "/dev/null");
}

struct ToolCase {
    const char* what;
    const char* machine;
    const char* relayMode;  // null: no relay
    const char* firstLine;  // what the first line on standard error starts with
    int exitCode;
    double limitSeconds;
};

void CheckTool(const ToolCase& c)
{
    SCOPED_TRACE(c.what);
    std::unique_ptr<TcpFaultRelay> relay;
    if (c.relayMode) {
        relay = Relay(c.relayMode, 0);
        ASSERT_TRUE(relay->Ready());
    }
    const ProgramResult r = RunProgram({Tool(), c.machine}, StdinMode::Terminal, 60);
    std::printf("[ measured ] %s: exit %d, %.2f s: %s\n", c.what, r.exitCode, r.seconds,
                FirstLine(r.err).c_str());
    EXPECT_FALSE(r.timedOut);
    EXPECT_LT(r.seconds, c.limitSeconds);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.terminal, "");
    EXPECT_EQ(r.err.rfind(c.firstLine, 0), 0u) << r.err;
    // One line: none of libnetapi's own messages reach the user.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(std::string("cannot list the shares of ") + c.machine), std::string::npos);
}

}  // namespace

TEST(RefusedCauses, TheToolNamesEachCauseWithItsExitStatus)
{
    REQUIRE_FIXTURE("refused");
    const ToolCase cases[] = {
        {"anonymous listing refused", "127.0.0.1", nullptr,
         "access denied: NT_STATUS_ACCESS_DENIED: ", 3, 5},
        {"nothing listens", "127.0.0.2", nullptr,
         "connection refused: NT_STATUS_CONNECTION_REFUSED: ", 1, 5},
        {"a name that does not resolve", "nosuchhost.invalid", nullptr,
         "name not found: NT_STATUS_UNSUCCESSFUL: ", 1, 5},
        // The namespace has lo only: no route to any 10.x address.
        {"no route", "10.9.8.7", nullptr, "no route to host: NT_STATUS_NETWORK_UNREACHABLE: ", 1,
         5},
        {"reset by the relay", "127.0.0.7", "cut",
         "connection cut: NT_STATUS_CONNECTION_RESET: ", 1, 5},
        // libnetapi's own time-out: 20 s, no knob.
        {"the relay accepts and never answers", "127.0.0.7", "stall",
         "no answer: NT_STATUS_IO_TIMEOUT: ", 1, 40},
    };
    for (const ToolCase& c : cases)
        CheckTool(c);
}

namespace {

Login PasswordLogin(const char* user, const char* password)
{
    Login login;
    login.user = user;
    login.password.Assign(password);
    login.kerberos = KerberosUse::Off;
    return login;
}

}  // namespace

TEST(RefusedCauses, TheBackendTellsAWrongPasswordFromARefusedListing)
{
    REQUIRE_FIXTURE("refused");
    const char* user = std::getenv("LANSCRY_USER");
    const char* password = std::getenv("LANSCRY_PASSWORD");
    ASSERT_TRUE(user && password);
    struct Case {
        const char* what;
        std::optional<Login> login;
        ShareCause cause;
        const char* ntStatus;
    };
    const Case cases[] = {
        {"anonymous", std::nullopt, ShareCause::AccessDenied, "NT_STATUS_ACCESS_DENIED"},
        {"the user with a wrong password", PasswordLogin(user, "not-the-password"),
         ShareCause::LogonFailure, "NT_STATUS_LOGON_FAILURE"},
        {"an unknown user", PasswordLogin("nosuchuser", password), ShareCause::LogonFailure,
         "NT_STATUS_LOGON_FAILURE"},
        {"the user with the password", PasswordLogin(user, password), ShareCause::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetapiShareSource source([] { return ShareCredentials::Anonymous; });
        if (c.login)
            source.PresentLogin(*c.login);
        std::vector<std::u16string> names;
        const ShareListing listing =
            EnumerateShares(source, u"127.0.0.1", [&](std::unique_ptr<ShareItem> item) {
                names.push_back(item->shareName);
            });
        EXPECT_EQ(listing.cause, c.cause) << ShareCausePhrase(listing.cause);
        EXPECT_EQ(listing.ntStatus, c.ntStatus);
        EXPECT_EQ(source.LastCall().cause, c.cause);
        if (c.cause == ShareCause::None) {
            // The server's two shares: the hook does log on.
            EXPECT_EQ(names, (std::vector<std::u16string>{u"private", u"IPC$"}));
            EXPECT_EQ(source.LastCall().credentials, ShareCredentials::Password);
        } else {
            EXPECT_TRUE(names.empty());
            EXPECT_EQ(source.LastCall().status, 1003u);
        }
        // The password is in nothing the source reports.
        EXPECT_EQ(source.LastCall().reason.find(password), std::string::npos);
    }
}

TEST(RefusedCauses, WithoutSmbConfTheClientLibraryDoesNotStart)
{
    REQUIRE_FIXTURE("refused");
    // An empty /etc/samba in a mount namespace of its own.
    const ProgramResult r =
        RunProgram({"/usr/bin/unshare", "--mount", "/bin/sh", "-c",
                    "mount -t tmpfs tmpfs /etc/samba && exec \"$0\" 127.0.0.1", Tool()},
                   StdinMode::Closed, 20);
    std::printf("[ measured ] no smb.conf: exit %d: %s\n", r.exitCode, FirstLine(r.err).c_str());
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("client library did not start: status ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("samba-common"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("error loading"), std::string::npos) << r.err;
}

TEST(KindsCauses, AListThatCannotBeWrittenEndsWithFive)
{
    REQUIRE_FIXTURE("kinds");
    for (const char* args : {"\"$0\" 127.0.0.1 >/dev/full", "\"$0\" --help >/dev/full"}) {
        SCOPED_TRACE(args);
        const ProgramResult r = RunProgram({"/bin/sh", "-c", std::string("exec ") + args, Tool()},
                                           StdinMode::Closed, 20);
        EXPECT_EQ(r.exitCode, 5) << r.err;
        EXPECT_EQ(r.err.rfind("lanscry-list: cannot write", 0), 0u) << r.err;
    }
}

namespace {

// One line on standard error: how it starts and what else it holds.
struct ErrLine {
    std::string start;
    std::vector<std::string> has;
};

// One run of lanscry-list and what it must give. argv[0] is the program
// (or a wrapper such as unshare that runs it).
struct ListCase {
    const char* what;
    std::vector<std::string> argv;
    int exitCode;
    std::string out;           // standard output, whole
    std::vector<ErrLine> err;  // every line on standard error, in order
    // > 0: the machine is 127.0.0.7, a relay in front of the server that
    // must have carried this many connections (each attempt opens one).
    std::size_t connections = 0;
    std::vector<std::string> env = {};
};

std::string TempFile(const char* stem)
{
    std::string name = std::string("/tmp/") + stem + "-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return std::string();
    close(fd);
    return name;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Each line of `text` with `prefix` in front.
std::string Prefixed(const std::string& prefix, const std::string& text)
{
    std::string out;
    for (const std::string& line : Lines(text))
        out += prefix + line + '\n';
    return out;
}

// Tab-separated field `index` of `line` (empty past the last).
std::string Field(const std::string& line, std::size_t index)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        start = line.find('\t', start);
        if (start == std::string::npos)
            return std::string();
        ++start;
    }
    return line.substr(start, line.find('\t', start) - start);
}

// `text` with tab-separated field `index` of each line replaced by "*": the
// users field counts the server's connections of the moment, which listings
// at the same time change.
std::string MaskField(const std::string& text, std::size_t index)
{
    std::string out;
    for (const std::string& line : Lines(text)) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < index && start != std::string::npos; ++i) {
            start = line.find('\t', start);
            if (start != std::string::npos)
                ++start;
        }
        if (start == std::string::npos) {
            out += line + '\n';
            continue;
        }
        const std::size_t end = line.find('\t', start);
        out += line.substr(0, start) + "*" +
               (end == std::string::npos ? std::string() : line.substr(end)) + '\n';
    }
    return out;
}

void CheckErr(const std::string& err, const std::vector<ErrLine>& expected)
{
    const std::vector<std::string> lines = Lines(err);
    ASSERT_EQ(lines.size(), expected.size()) << err;
    EXPECT_TRUE(err.empty() || err.back() == '\n') << err;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind(expected[i].start, 0), 0u)
            << "line " << i << " should start with: " << expected[i].start << "\n"
            << lines[i];
        for (const std::string& part : expected[i].has)
            EXPECT_NE(lines[i].find(part), std::string::npos)
                << "line " << i << " should hold: " << part << "\n"
                << lines[i];
    }
}

// Waits (at most `limitSeconds`) until the file has at least `lines` lines.
std::size_t WaitForLines(const std::string& path, std::size_t lines, double limitSeconds)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    std::size_t n = Lines(FileText(path)).size();
    while (n < lines && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        n = Lines(FileText(path)).size();
    }
    return n;
}

void RunCase(const ListCase& c)
{
    SCOPED_TRACE(c.what);
    std::string stats;
    std::unique_ptr<TcpFaultRelay> relay;
    if (c.connections > 0) {
        stats = TempFile("lanscry-relay-stats");
        ASSERT_FALSE(stats.empty());
        relay =
            std::make_unique<TcpFaultRelay>("127.0.0.7:445", "127.0.0.1:445", "pass", 0, 0, stats);
        ASSERT_TRUE(relay->Ready());
    }
    const ProgramResult r = RunProgram(c.argv, StdinMode::Terminal, 60, c.env);
    std::printf("[ measured ] %s: exit %d, %.2f s: %s\n", c.what, r.exitCode, r.seconds,
                FirstLine(r.err).c_str());
    EXPECT_FALSE(r.timedOut);
    // Killed by a signal, a process has no exit status here (-1); a shell
    // would report 128 + the signal.
    EXPECT_TRUE(r.exitCode >= 0 && r.exitCode < 128) << "exit " << r.exitCode;
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.terminal, "");
    CheckErr(r.err, c.err);
    if (relay) {
        // lanscry-list has ended, and its connections with it; the relay
        // writes a line for each as it notices.
        EXPECT_EQ(WaitForLines(stats, c.connections, 10), c.connections) << FileText(stats);
        EXPECT_EQ(Lines(FileText(stats)).size(), c.connections) << FileText(stats);
        relay.reset();
        unlink(stats.c_str());
    }
}

const char kServerRows[] =
    "public\tDisk Drive\t0\tC:\\\\var\\\\lib\\\\samba\\\\shares\\\\public\tPublic files\n"
    "IPC$\tInterprocess Communication\t1\tC:\\\\tmp\tIPC Service (Lanscry test server)\n";

// The note on standard error after a whole list at level 1.
std::string LevelOneNote(const char* machine)
{
    return std::string("lanscry-list: the shares of ") + machine +
           ": Users and paths are not shown: ";
}

const char kAdministratorsLogin[] = "on this machine they need an administrator's login.";
const char kFailedOnFullAnswer[] = "the client library failed on this machine's full answer";

// The impacket fixture's shares (LANSCRY_SHARES_FILE: name, type in
// decimal, comment) as lanscry-list prints them at level 1: the users and
// path fields empty.
std::string LevelOneRows()
{
    const char* file = std::getenv("LANSCRY_SHARES_FILE");
    std::string rows;
    for (const std::string& line : Lines(FileText(file ? file : ""))) {
        const std::size_t a = line.find('\t');
        const std::size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) {
            rows += "(not name, type and comment: " + line + ")\n";
            continue;
        }
        const std::string type = line.substr(a + 1, b - a - 1);
        const char* typeText = type == "0"            ? "Disk Drive"
                               : type == "2147483651" ? "Interprocess Communication"
                                                      : "(a type the fixture does not give)";
        rows += line.substr(0, a) + '\t' + typeText + "\t\t\t" + line.substr(b + 1) + '\n';
    }
    return rows;
}

// LevelOneRows for the fixture's four shares, one with a comment that is not
// ASCII.
std::string FixtureRows()
{
    const std::string rows = LevelOneRows();
    EXPECT_EQ(Lines(rows).size(), 4u) << rows;
    EXPECT_NE(rows.find("\xC3\x9Cn\xC3\xAF"
                        "c\xC3\xB6"
                        "d\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x9C\x93"),
              std::string::npos)
        << rows;
    return rows;
}

std::string UserArgument(const char* password)
{
    const char* user = std::getenv("LANSCRY_USER");
    return std::string("--user=") + (user ? user : "") + "%" + password;
}

std::string FixturePassword()
{
    const char* password = std::getenv("LANSCRY_PASSWORD");
    return password ? password : "";
}

}  // namespace

TEST(ImpacketStock, AutoListsAtLevelOneWhereLevelTwoCrashesTheHelper)
{
    REQUIRE_IMPACKET("stock");
    const std::string rows = FixtureRows();
    const ListCase cases[] = {
        {"auto",
         {Tool(), "127.0.0.1"},
         0,
         rows,
         {{LevelOneNote("127.0.0.1"), {kFailedOnFullAnswer}}}},
        // libnetapi reads the level-1 answer as level 2 and dies in the helper.
        {"level 2",
         {Tool(), "--level=2", "127.0.0.1"},
         7,
         "",
         {{"client library failed: ", {"cannot list the shares of 127.0.0.1", "signal 11"}}}},
        {"level 1", {Tool(), "--level=1", "127.0.0.1"}, 0, rows, {}},
        {"auto, two machines",
         {Tool(), "127.0.0.1", "localhost"},
         0,
         Prefixed("127.0.0.1\t", rows) + Prefixed("localhost\t", rows),
         {{LevelOneNote("127.0.0.1"), {kFailedOnFullAnswer}},
          {LevelOneNote("localhost"), {kFailedOnFullAnswer}}}},
        {"level 2, two machines",
         {Tool(), "--level=2", "127.0.0.1", "localhost"},
         7,
         "",
         {{"client library failed: ", {"of 127.0.0.1", "signal 11"}},
          {"client library failed: ", {"of localhost", "signal 11"}}}},
    };
    for (const ListCase& c : cases)
        RunCase(c);
}

TEST(ImpacketLevel1, LevelTwoRefusedAndLevelOneListed)
{
    REQUIRE_IMPACKET("level1");
    const std::string rows = FixtureRows();
    const ListCase cases[] = {
        {"auto",
         {Tool(), "127.0.0.1"},
         0,
         rows,
         {{LevelOneNote("127.0.0.1"), {kAdministratorsLogin}}}},
        {"level 2",
         {Tool(), "--level=2", "127.0.0.1"},
         3,
         "",
         {{"access denied: ", {"cannot list the shares of 127.0.0.1"}}}},
        {"level 1", {Tool(), "--level=1", "127.0.0.1"}, 0, rows, {}},
        // Both refused: the first machine's status.
        {"level 2, two machines",
         {Tool(), "--level=2", "127.0.0.1", "localhost"},
         3,
         "",
         {{"access denied: ", {"of 127.0.0.1"}}, {"access denied: ", {"of localhost"}}}},
    };
    for (const ListCase& c : cases)
        RunCase(c);
}

TEST(ImpacketLevel1User, TheLoginListsAtLevelOneAndAWrongPasswordIsNoLevelRefusal)
{
    REQUIRE_IMPACKET("level1user");
    const std::string rows = FixtureRows();
    const std::string login = UserArgument(FixturePassword().c_str());
    const std::string wrong = UserArgument("Not-the-password-1");
    // Through the relay on 127.0.0.7, which counts the attempts: a login
    // given is tried alone, and level 1 follows only a refused level 2.
    const ListCase cases[] = {
        {"the login, auto",
         {Tool(), login, "127.0.0.7"},
         0,
         rows,
         {{LevelOneNote("127.0.0.7"), {kAdministratorsLogin}}},
         2},
        {"the login, level 2",
         {Tool(), login, "--level=2", "127.0.0.7"},
         3,
         "",
         {{"access denied: ", {"credentials: user name and password"}}},
         1},
        {"a wrong password",
         {Tool(), wrong, "127.0.0.7"},
         3,
         "",
         {{"logon failure: ",
           {"cannot list the shares of 127.0.0.7", "credentials: user name and password"}}},
         1},
        {"anonymous",
         {Tool(), "-N", "127.0.0.7"},
         3,
         "",
         {{"logon failure: ", {"credentials: anonymous"}}},
         1},
    };
    for (const ListCase& c : cases)
        RunCase(c);
}

TEST(Smb1Causes, AnSmb1OnlyServerNamesTheClientSetting)
{
    REQUIRE_FIXTURE("smb1");
    const ErrLine smb1{"SMB1 only: ",
                       {"cannot list the shares of 127.0.0.1", "client min protocol"}};
    const ListCase cases[] = {
        {"auto", {Tool(), "127.0.0.1"}, 1, "", {smb1}},
        {"level 1", {Tool(), "--level=1", "127.0.0.1"}, 1, "", {smb1}},
        {"a login", {Tool(), UserArgument(FixturePassword().c_str()), "127.0.0.1"}, 1, "", {smb1}},
    };
    for (const ListCase& c : cases)
        RunCase(c);
}

TEST(EncryptCauses, AnonymousNeedsALoginAndTheLoginLists)
{
    REQUIRE_FIXTURE("encrypt");
    const ErrLine required{"login required: ", {"cannot list the shares of 127.0.0.1", "-U"}};
    const ListCase cases[] = {
        {"anonymous", {Tool(), "127.0.0.1"}, 3, "", {required}},
        {"-N", {Tool(), "-N", "127.0.0.1"}, 3, "", {required}},
        {"the login",
         {Tool(), UserArgument(FixturePassword().c_str()), "127.0.0.1"},
         0,
         "private\tDisk Drive\t0\tC:\\\\var\\\\lib\\\\samba\\\\shares\\\\private\tMembers only\n"
         "IPC$\tInterprocess Communication\t1\tC:\\\\tmp\tIPC Service (Lanscry test server)\n",
         {}},
    };
    for (const ListCase& c : cases)
        RunCase(c);
}

TEST(NtlmOffCauses, APasswordIsRefusedAndAnonymousLists)
{
    REQUIRE_FIXTURE("ntlmoff");
    const ListCase cases[] = {
        // Tried alone: neither the saved login nor anonymous follows.
        {"the login",
         {Tool(), UserArgument(FixturePassword().c_str()), "127.0.0.1"},
         3,
         "",
         {{"NTLM refused: ",
           {"cannot list the shares of 127.0.0.1", "credentials: user name and password"}}}},
        {"-N", {Tool(), "-N", "127.0.0.1"}, 0, kServerRows, {}},
    };
    for (const ListCase& c : cases)
        RunCase(c);
}

TEST(NtlmOffCauses, ASavedLoginRefusedSoIsFollowedByAnonymous)
{
    REQUIRE_FIXTURE("ntlmoff");
    const char* mode = std::getenv("LANSCRY_SECRET_MODE");
    if (!mode || std::string(mode) != "unlocked")
        GTEST_SKIP() << "needs tests/support/secret-session.sh unlocked inside the fixture";
    // The fixture's own login, saved for the relay's address.
    const ShellOutput stored = RunShellCommand(
        "printf '%s' \"$LANSCRY_PASSWORD\" | secret-tool store --label='ntlmoff test' "
        "xdg:schema org.gnome.keyring.NetworkPassword protocol smb server 127.0.0.7 "
        "user \"$LANSCRY_USER\" domain WORKGROUP && "
        "secret-tool lookup protocol smb server 127.0.0.7 user \"$LANSCRY_USER\" >/dev/null && "
        "echo stored");
    ASSERT_EQ(stored.out, "stored\n");
    // No credential cache, so the saved login comes first: refused, then
    // anonymous on a connection of its own.
    RunCase({"the saved login, then anonymous",
             {Tool(), "127.0.0.7"},
             0,
             kServerRows,
             {},
             2,
             {"KRB5CCNAME=FILE:/nonexistent/lanscry-ccache"}});
}

TEST(KindsCauses, APortOtherThan445ListsNothing)
{
    REQUIRE_FIXTURE("kinds");
    const ListCase cases[] = {
        {"port 4455",
         {Tool(), "smb://127.0.0.1:4455/"},
         2,
         "",
         {{"lanscry-list: smb://127.0.0.1:4455/ names port 4455", {"port 445 only"}}}},
        {"port 4455 on ::1",
         {Tool(), "smb://[::1]:4455/x"},
         2,
         "",
         {{"lanscry-list: smb://[::1]:4455/x names port 4455", {}}}},
        // The whole command is refused: not even the machine before it is listed.
        {"port 4455 after a machine that lists",
         {Tool(), "127.0.0.1", "smb://127.0.0.1:4455/"},
         2,
         "",
         {{"lanscry-list: smb://127.0.0.1:4455/ names port 4455", {}}}},
    };
    for (const ListCase& c : cases)
        RunCase(c);
}

TEST(KindsCauses, WithoutANetworkInterfaceTheClientLibraryEndsItsProcess)
{
    REQUIRE_FIXTURE("kinds");
    // A network namespace of its own, where not even lo is up: libnetapi
    // calls exit(1) while it starts.
    const ErrLine ended{
        "client library ended: ",
        {"cannot list the shares of 127.0.0.1", "Could not determine network interfaces"}};
    const ListCase cases[] = {
        {"one machine", {"/usr/bin/unshare", "--net", Tool(), "127.0.0.1"}, 6, "", {ended}},
        {"two machines",
         {"/usr/bin/unshare", "--net", Tool(), "127.0.0.1", "127.0.0.1"},
         6,
         "",
         {ended, ended}},
    };
    for (const ListCase& c : cases)
        RunCase(c);
}

namespace {

// lanscry-list's output for the fixture's server alone, at `level`.
std::string KindsRows(const char* level)
{
    const ProgramResult r = RunProgram({Tool(), level, "127.0.0.1"}, StdinMode::Closed, 30);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Lines(r.out).size(), 7u) << r.out;
    return r.out;
}

}  // namespace

TEST(KindsCauses, SeveralMachinesInTheOrderGiven)
{
    REQUIRE_FIXTURE("kinds");
    const std::string whole = MaskField(KindsRows("--level=auto"), 2);
    const std::string levelOne = KindsRows("--level=1");
    // The same shares; at level 1 with empty users and path fields.
    EXPECT_EQ(MaskField(MaskField(levelOne, 2), 3), MaskField(whole, 3));
    for (const std::string& line : Lines(levelOne))
        EXPECT_EQ(Field(line, 2) + Field(line, 3), "") << line;
    for (const std::string& line : Lines(whole))
        EXPECT_EQ(Field(line, 3).rfind("C:\\\\", 0), 0u) << line;

    struct Case {
        const char* what;
        std::vector<std::string> argv;
        int exitCode;
        std::string out;  // users field masked where the server counts connections
        std::size_t usersField;
        std::vector<ErrLine> err;
    };
    const Case cases[] = {
        {"two listed around one that is not",
         {Tool(), "127.0.0.1", "nosuchhost.invalid", "localhost"},
         8,
         Prefixed("127.0.0.1\t", whole) + Prefixed("localhost\t", whole),
         3,
         {{"name not found: ", {"cannot list the shares of nosuchhost.invalid"}}}},
        {"--level=1 for every machine",
         {Tool(), "--level=1", "localhost", "127.0.0.1"},
         0,
         Prefixed("localhost\t", levelOne) + Prefixed("127.0.0.1\t", levelOne),
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramResult r = RunProgram(c.argv, StdinMode::Terminal, 60);
        std::printf("[ measured ] %s: exit %d, %.2f s: %s\n", c.what, r.exitCode, r.seconds,
                    FirstLine(r.err).c_str());
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(c.usersField ? MaskField(r.out, c.usersField) : r.out, c.out);
        EXPECT_EQ(r.terminal, "");
        CheckErr(r.err, c.err);
    }
}

TEST(KindsCauses, EightMachinesAtOnceAndANinthInTheFirstFreeSlot)
{
    REQUIRE_FIXTURE("kinds");
    const std::string whole = MaskField(KindsRows("--level=auto"), 2);
    // Eight machines behind a relay that stalls every connection, so that
    // each listing lasts libnetapi's time-out (20 s), then one behind a
    // relay that passes; each relay writes a line as a connection ends.
    const std::string stallStats = TempFile("lanscry-stall-stats");
    const std::string passStats = TempFile("lanscry-pass-stats");
    ASSERT_FALSE(stallStats.empty() || passStats.empty());
    {
        TcpFaultRelay stall("127.0.0.7:445", "127.0.0.1:445", "stall", 0, 1000, stallStats);
        TcpFaultRelay pass("127.0.0.8:445", "127.0.0.1:445", "pass", 0, 0, passStats);
        ASSERT_TRUE(stall.Ready());
        ASSERT_TRUE(pass.Ready());
        std::vector<std::string> argv{Tool()};
        for (int i = 0; i < 8; ++i)
            argv.push_back("127.0.0.7");
        argv.push_back("127.0.0.8");

        // The time each connection was seen to end, from the start.
        const auto start = std::chrono::steady_clock::now();
        const auto now = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        std::vector<double> stallEnds;
        double ninthEnd = -1;
        const auto look = [&] {
            const double t = now();
            for (std::size_t n = Lines(FileText(stallStats)).size(); stallEnds.size() < n;)
                stallEnds.push_back(t);
            if (ninthEnd < 0 && !Lines(FileText(passStats)).empty())
                ninthEnd = t;
        };
        ProgramResult r;
        std::atomic<bool> finished{false};
        std::thread run([&] {
            r = RunProgram(argv, StdinMode::Closed, 100);
            finished = true;
        });
        while (!finished) {
            look();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        run.join();
        // The last connections' lines come as the relays notice them.
        WaitForLines(stallStats, 8, 10);
        WaitForLines(passStats, 1, 10);
        look();

        std::printf("[ measured ] 8 stalled and 1 listed: exit %d, %.2f s; stalled connections "
                    "ended at %.2f to %.2f s, the ninth's at %.2f s\n",
                    r.exitCode, r.seconds, stallEnds.empty() ? -1.0 : stallEnds.front(),
                    stallEnds.empty() ? -1.0 : stallEnds.back(), ninthEnd);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 8) << r.err;
        EXPECT_EQ(MaskField(r.out, 3), Prefixed("127.0.0.8\t", whole));
        CheckErr(r.err, std::vector<ErrLine>(
                            8, ErrLine{"no answer: ", {"cannot list the shares of 127.0.0.7"}}));
        // One connection per stalled listing, the first ending after the
        // stall.
        ASSERT_EQ(stallEnds.size(), 8u) << FileText(stallStats);
        const double stallTime = stallEnds.front();
        EXPECT_GT(stallTime, 5.0);
        // At the same time: all eight end within a fraction of one stall,
        // and the whole run lasts about one stall, not eight.
        EXPECT_LT(stallEnds.back() - stallEnds.front(), 0.5 * stallTime);
        EXPECT_LT(r.seconds, 1.5 * stallTime);
        // The ninth waited for a free slot: its listing, a fraction of a
        // second, ended only after a stalled one had.
        EXPECT_GT(ninthEnd, 0.75 * stallTime);
    }
    unlink(stallStats.c_str());
    unlink(passStats.c_str());
}

TEST(RefusedCauses, AllMachinesFailingGiveTheFirstMachinesStatus)
{
    REQUIRE_FIXTURE("refused");
    const ErrLine notFound{"name not found: ", {"cannot list the shares of nosuchhost.invalid"}};
    const ErrLine refused{"access denied: ", {"cannot list the shares of 127.0.0.1"}};
    const ListCase cases[] = {
        {"not found, then refused",
         {Tool(), "nosuchhost.invalid", "127.0.0.1"},
         1,
         "",
         {notFound, refused}},
        {"refused, then not found",
         {Tool(), "127.0.0.1", "nosuchhost.invalid"},
         3,
         "",
         {refused, notFound}},
    };
    for (const ListCase& c : cases)
        RunCase(c);
}
