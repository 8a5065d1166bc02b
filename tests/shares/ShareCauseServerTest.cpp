// Each cause of a failed listing produced for real, and found by the libnetapi
// backend and lanscry-list: inside tests/support/smbd-fixture.sh refused (a
// server that refuses anonymous listing, a user whose password is known, a
// network namespace whose only interface is lo), with the TCP fault relay in
// front of the server, an address where nothing listens, a name that does
// not resolve, a 10.x address without a route and a private mount without
// /etc/samba/smb.conf. Outside the fixture the cases skip.
#include "testsupport/RunProgram.h"
#include "testsupport/SmbdFixture.h"

#include "shares/EnumerateShares.h"
#include "shares/NetapiShareSource.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#define REQUIRE_FIXTURE(config)                                                                    \
    do {                                                                                           \
        if (!FixtureIs(config))                                                                    \
            GTEST_SKIP() << "needs tests/support/smbd-fixture.sh " config;                         \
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
