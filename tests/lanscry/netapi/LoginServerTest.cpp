// SPDX-License-Identifier: GPL-3.0-or-later
// A given login presented through libnetapi to the smbd fixture that refuses
// anonymous listing (tests/support/smbd-fixture.sh refused): the right login
// lists the protected share, a wrong one lists nothing, each source call
// presents only what it was given, and the password never appears in what
// the process writes.

#include "netapi/NetapiShareSource.h"
#include "shares/EnumerateShares.h"
#include "shares/Utf.h"
#include "testsupport/AnonymousCases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Descriptors 1 and 2 go to a memory file while an object lives; Text()
// gives what was written.
class CapturedOutput {
public:
    CapturedOutput()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        m_fd = memfd_create("login-server-output", MFD_CLOEXEC);
        m_out = dup(1);
        m_err = dup(2);
        dup2(m_fd, 1);
        dup2(m_fd, 2);
    }
    ~CapturedOutput() { Restore(); }
    std::string Text()
    {
        Restore();
        std::string text(1 << 20, '\0');
        const ssize_t n = pread(m_fd, text.data(), text.size(), 0);
        text.resize(n > 0 ? std::size_t(n) : 0);
        return text;
    }

private:
    void Restore()
    {
        if (m_out < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(m_out, 1);
        dup2(m_err, 2);
        close(m_out);
        close(m_err);
        m_out = m_err = -1;
    }
    int m_fd = -1, m_out = -1, m_err = -1;
};

std::vector<std::string> ShareNames(NetapiShareSource& source)
{
    std::vector<std::string> names;
    EnumerateShares(source, u"127.0.0.1", [&](std::unique_ptr<ShareItem> item) {
        names.push_back(Utf16ToUtf8(item->shareName));
    });
    return names;
}

Login MakeLogin(const std::string& user, const std::string& domain, const std::string& password,
                KerberosUse kerberos)
{
    Login login;
    login.user = user;
    login.domain = domain;
    login.password.Assign(password);
    login.kerberos = kerberos;
    return login;
}

bool Has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

TEST(RefusedServer, GivenLoginsOneAfterAnother)
{
    if (Env("LANSCRY_FIXTURE") != "refused")
        GTEST_SKIP() << "needs tests/support/smbd-fixture.sh refused <this test>";
    const std::string user = Env("LANSCRY_USER");
    const std::string password = Env("LANSCRY_PASSWORD");
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(password.empty());

    struct Case {
        const char* what;
        std::optional<Login> login;
        bool lists;
    };
    // One source for all: a login is never carried over to the next call.
    const Case cases[] = {
        {"the chosen credentials (anonymous)", std::nullopt, false},
        {"right login", MakeLogin(user, "", password, KerberosUse::Off), true},
        {"wrong password right after the right one", MakeLogin(user, "", "wrong", KerberosUse::Off),
         false},
        {"right login, the fixture's workgroup",
         MakeLogin(user, "WORKGROUP", password, KerberosUse::Off), true},
        {"unknown user", MakeLogin("nobody-here", "", password, KerberosUse::Off), false},
        {"right login, Kerberos desired (falls back to NTLM)",
         MakeLogin(user, "", password, KerberosUse::Desired), true},
        {"explicit anonymous (empty user and password)", MakeLogin("", "", "", KerberosUse::Off),
         false},
        {"back to the choice", std::nullopt, false},
    };
    NetapiShareSource source;
    std::string output;
    for (const Case& c : cases) {
        source.PresentLogin(c.login);
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::string> names;
        {
            CapturedOutput captured;
            names = ShareNames(source);
            output += captured.Text();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("[ measured ] %s: %.2f s\n", c.what, seconds);
        EXPECT_EQ(Has(names, "private"), c.lists) << c.what;
        EXPECT_EQ(source.LastCall().status == 0, c.lists) << c.what;
        // The anonymous login is presented, and reported, as anonymous.
        EXPECT_EQ(source.LastCall().credentials, c.login && !IsAnonymous(*c.login)
                                                     ? ShareCredentials::Password
                                                     : ShareCredentials::Anonymous)
            << c.what;
    }
    EXPECT_STREQ(ShareCredentialsText(ShareCredentials::Password), "user name and password");
    EXPECT_EQ(output.find(password), std::string::npos) << output;
}

// The anonymous login, and only it, reaches the server as anonymous
// credentials; the fixture refuses an anonymous session and knows none of
// these users, so nothing lists.
TEST(RefusedServer, AnonymousExactlyForTheAnonymousLogin)
{
    if (Env("LANSCRY_FIXTURE") != "refused")
        GTEST_SKIP() << "needs tests/support/smbd-fixture.sh refused <this test>";
    NetapiShareSource source;
    for (const AnonymousCase& c : kAnonymousCases) {
        source.PresentLogin(c.MakeLogin());
        EXPECT_FALSE(Has(ShareNames(source), "private")) << c.what;
        EXPECT_EQ(source.LastCall().credentials,
                  c.anonymous ? ShareCredentials::Anonymous : ShareCredentials::Password)
            << c.what;
    }
}
