// SPDX-License-Identifier: GPL-3.0-or-later
// lanscry-list's login options: parsing, the authentication file, settling
// the password (PASSWD, the terminal, -N) and the sources left to the plan.

#include "CredentialOptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The outcome of one parse. `error` has a meaning just when `ok` is false.
struct Parsed {
    bool ok = false;
    std::string error;
    CredentialArguments args;
    std::vector<std::string> rest;
};

// Starts from an empty Parsed on each call, so no option carries over from one table row to the
// next. `rest` receives what the parser did not take as a login option, in its original order.
Parsed Parse(const std::vector<std::string>& args)
{
    Parsed p;
    p.ok = ParseCredentialArguments(args, p.args, p.rest, p.error);
    return p;
}

// An environment whose answers the test sets.
struct FakeEnvironment {
    // A name missing from the map is an unset variable. A name with an empty value is a variable
    // that is set but empty, and the two lead to different password sources.
    std::map<std::string, std::string> vars;
    bool terminal = false;
    std::optional<std::string> typed;  // what the terminal answers; nullopt: it fails
    std::map<std::string, std::string> files;
    std::vector<std::string> prompts;

    // The callbacks capture `this`, so the fake must outlive the environment it returns. They read
    // `vars`, `typed` and `files` when called, but `terminal` is copied here and must be set
    // before Get().
    CredentialEnvironment Get()
    {
        CredentialEnvironment env;
        env.getEnv = [this](const char* name) -> const char* {
            const auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        };
        env.stdinIsTerminal = terminal;
        env.askPassword = [this](const std::string& prompt, SecretText& password) {
            // Recorded before the answer is looked at, so a prompt that the terminal fails to
            // answer is counted too.
            prompts.push_back(prompt);
            if (!typed)
                return false;
            password.Assign(*typed);
            return true;
        };
        env.readFile = [this](const std::string& path, SecretText& text, std::string& error) {
            const auto it = files.find(path);
            if (it == files.end()) {
                // Carries no path: the caller has to put the file's name in front, which
                // FileLoginAndKerberosUse checks with "/missing: No such file".
                error = "No such file or directory";
                return false;
            }
            text.Assign(it->second);
            return true;
        };
        return env;
    }
};

}  // namespace

TEST(CredentialOptions, ParsesEveryForm)
{
    struct Case {
        std::vector<std::string> args;
        std::string user, domain;
        // Kept apart from `password` because an empty password can be given: "carol%" sets this
        // with an empty text, while "alice" leaves it false.
        bool passwordGiven;
        std::string password;
        std::string file;
        bool noPass;
        // nullopt means that neither -k nor --use-kerberos was given, which is not the same as
        // asking for Desired.
        std::optional<KerberosUse> kerberos;
        std::vector<std::string> rest;
    };
    const Case cases[] = {
        {{"host"}, "", "", false, "", "", false, std::nullopt, {"host"}},
        {{"-U", "alice", "host"}, "alice", "", false, "", "", false, std::nullopt, {"host"}},
        {{"-Ualice%pw", "host"}, "alice", "", true, "pw", "", false, std::nullopt, {"host"}},
        {{"--user=OFFICE\\bob%p%q"}, "bob", "OFFICE", true, "p%q", "", false, std::nullopt, {}},
        {{"--user", "OFFICE/bob"}, "bob", "OFFICE", false, "", "", false, std::nullopt, {}},
        {{"-U", "carol%"}, "carol", "", true, "", "", false, std::nullopt, {}},
        {{"-U", "%"}, "", "", true, "", "", false, std::nullopt, {}},
        {{"-U", "bob@EXAMPLE.ORG%x"},
         "bob@EXAMPLE.ORG",
         "",
         true,
         "x",
         "",
         false,
         std::nullopt,
         {}},
        {{"-A", "/f"}, "", "", false, "", "/f", false, std::nullopt, {}},
        {{"-A/f"}, "", "", false, "", "/f", false, std::nullopt, {}},
        {{"--authentication-file=/f", "h"}, "", "", false, "", "/f", false, std::nullopt, {"h"}},
        {{"--authentication-file", "/f"}, "", "", false, "", "/f", false, std::nullopt, {}},
        {{"-N"}, "", "", false, "", "", true, std::nullopt, {}},
        {{"--no-pass", "h"}, "", "", false, "", "", true, std::nullopt, {"h"}},
        {{"-k"}, "", "", false, "", "", false, KerberosUse::Required, {}},
        {{"--use-kerberos=off"}, "", "", false, "", "", false, KerberosUse::Off, {}},
        {{"--use-kerberos", "desired"}, "", "", false, "", "", false, KerberosUse::Desired, {}},
        {{"-k", "--use-kerberos=off"}, "", "", false, "", "", false, KerberosUse::Off, {}},
        {{"--help", "-x"}, "", "", false, "", "", false, std::nullopt, {"--help", "-x"}},
        // After "--" nothing is an option.
        {{"--", "-U", "x"}, "", "", false, "", "", false, std::nullopt, {"--", "-U", "x"}},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.args);
        // Printed with each failure, since the checks share their lines and just the arguments
        // tell which row failed.
        const std::string what = ::testing::PrintToString(c.args);
        ASSERT_TRUE(p.ok) << what << ": " << p.error;
        EXPECT_EQ(p.args.user, c.user) << what;
        EXPECT_EQ(p.args.domain, c.domain) << what;
        EXPECT_EQ(p.args.passwordGiven, c.passwordGiven) << what;
        EXPECT_EQ(std::string(p.args.password.view()), c.password) << what;
        EXPECT_EQ(p.args.authenticationFile, c.file) << what;
        EXPECT_EQ(p.args.noPass, c.noPass) << what;
        EXPECT_EQ(p.args.kerberos, c.kerberos) << what;
        EXPECT_EQ(p.rest, c.rest) << what;
    }
}

TEST(CredentialOptions, RefusesMalformedOptions)
{
    struct Case {
        std::vector<std::string> args;
        const char* inError;
    };
    // An empty value is refused in "--user=", although "-U %" parses as an empty name with an
    // empty password. -N conflicts with a password or a file, not with a bare user name: "-U a -N"
    // is accepted in WherePasswordComesFrom.
    const Case cases[] = {
        {{"-U"}, "-U/--user needs"},
        {{"--user="}, "-U/--user needs"},
        {{"-A"}, "needs a file"},
        {{"--use-kerberos=maybe"}, "not 'maybe'"},
        {{"--use-kerberos"}, "required, desired or off"},
        {{"-U", "a", "-A", "/f"}, "not both"},
        {{"-N", "-U", "a%pw"}, "-N/--no-pass"},
        {{"-N", "-A", "/f"}, "-N/--no-pass"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.args);
        EXPECT_FALSE(p.ok) << ::testing::PrintToString(c.args);
        EXPECT_NE(p.error.find(c.inError), std::string::npos) << p.error;
    }
}

TEST(CredentialOptions, AuthenticationFileFormat)
{
    struct Case {
        const char* text;
        bool ok;
        std::string user, domain, password;
    };
    // Blanks around a value are dropped and those inside it stay. A line splits at its first =, so
    // "password=x=y" gives x=y. A carriage return before the newline is not part of the value, and
    // the last line needs no newline. A file without a username, a line without = and an unknown
    // name are each refused.
    const Case cases[] = {
        {"username = alice\npassword = a pass with spaces \ndomain = OFFICE\n", true, "alice",
         "OFFICE", "a pass with spaces"},
        {"username=bob\npassword=x=y", true, "bob", "", "x=y"},
        {"# comment\n; other\n\n  username = OFFICE\\carol\r\npassword = pw\r\n", true, "carol",
         "OFFICE", "pw"},
        // A domain in the user name wins over a domain line after it.
        {"username = A\\dave\ndomain = B\n", true, "dave", "A", ""},
        {"domain = B\nusername = erin\n", true, "erin", "B", ""},
        {"password = pw\n", false, "", "", ""},
        {"username alice\n", false, "", "", ""},
        {"username = alice\nrealm = X\n", false, "", "", ""},
    };
    for (const Case& c : cases) {
        // A new Login for each row, so that a domain or password read from one text cannot satisfy
        // the checks of the next.
        Login login;
        std::string error;
        EXPECT_EQ(ParseAuthenticationFile(c.text, login, error), c.ok) << c.text << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(login.user, c.user) << c.text;
        EXPECT_EQ(login.domain, c.domain) << c.text;
        EXPECT_EQ(std::string(login.password.view()), c.password) << c.text;
    }
}

TEST(CredentialOptions, WherePasswordComesFrom)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // Null leaves the variable unset, and "" sets it to an empty password, which is used
        // without a prompt.
        const char* passwd;  // PASSWD, or null
        bool terminal;
        std::optional<std::string> typed;
        bool ok;
        std::string password;
        bool prompted;
    };
    // The rows give more than one source at a time to fix their order. "a%given" wins over both
    // PASSWD and the terminal, PASSWD wins over the terminal, and the terminal is asked last. -N
    // and the empty user of "-U %" settle on an empty password even with PASSWD set to "env".
    const Case cases[] = {
        {"given after %", {"-U", "a%given"}, "env", true, "typed", true, "given", false},
        {"PASSWD", {"-U", "a"}, "env", true, "typed", true, "env", false},
        {"empty PASSWD is a password", {"-U", "a"}, "", true, "typed", true, "", false},
        {"asked on the terminal", {"-U", "a"}, nullptr, true, "typed", true, "typed", true},
        {"the terminal gives none", {"-U", "a"}, nullptr, true, std::nullopt, false, "", true},
        {"no terminal: a clear failure", {"-U", "a"}, nullptr, false, "typed", false, "", false},
        {"-N: empty, nothing asked", {"-U", "a", "-N"}, "env", true, "typed", true, "", false},
        {"anonymous user", {"-U", "%"}, "env", true, "typed", true, "", false},
    };
    for (const Case& c : cases) {
        FakeEnvironment fake;
        if (c.passwd)
            fake.vars["PASSWD"] = c.passwd;
        fake.terminal = c.terminal;
        fake.typed = c.typed;
        const Parsed p = Parse(c.args);
        ASSERT_TRUE(p.ok) << c.what;
        CredentialChoice choice;
        std::string error;
        EXPECT_EQ(ResolveCredentials(p.args, fake.Get(), choice, error), c.ok) << c.what;
        // Checked for failing rows as well: without a terminal there must be no prompt, while a
        // terminal that gives no answer has been asked once.
        EXPECT_EQ(fake.prompts.size(), c.prompted ? 1u : 0u) << c.what;
        if (c.prompted) {
            EXPECT_EQ(fake.prompts[0], "Password for [a]:") << c.what;
        }
        if (!c.ok) {
            EXPECT_NE(error.find("password"), std::string::npos) << c.what << ": " << error;
            continue;
        }
        // Fatal because the next line dereferences the login. It must be present for -N with a
        // user and for "-U %" too, with an empty password.
        ASSERT_TRUE(choice.login) << c.what;
        EXPECT_EQ(std::string(choice.login->password.view()), c.password) << c.what;
    }
}

TEST(CredentialOptions, FileLoginAndKerberosUse)
{
    FakeEnvironment fake;
    fake.files["/auth"] = "username = OFFICE\\alice\npassword = from-file\n";
    Parsed p = Parse({"-A", "/auth", "-k"});
    ASSERT_TRUE(p.ok);
    CredentialChoice choice;
    std::string error;
    ASSERT_TRUE(ResolveCredentials(p.args, fake.Get(), choice, error)) << error;
    ASSERT_TRUE(choice.login);
    EXPECT_EQ(choice.login->user, "alice");
    EXPECT_EQ(choice.login->domain, "OFFICE");
    EXPECT_EQ(std::string(choice.login->password.view()), "from-file");
    // The file has no say in Kerberos; -k on the command line must reach the login that was read
    // from the file.
    EXPECT_EQ(choice.login->kerberos, KerberosUse::Required);

    // `choice` still holds the login from the run above, so just the return value and the message
    // are checked here.
    p = Parse({"-A", "/missing"});
    EXPECT_FALSE(ResolveCredentials(p.args, fake.Get(), choice, error));
    EXPECT_NE(error.find("/missing: No such file"), std::string::npos) << error;
}

TEST(CredentialOptions, SourcesLeftToThePlan)
{
    struct Case {
        std::vector<std::string> args;
        // A given login shuts out the other three sources. Without one, "off" removes just the
        // credential cache, -k leaves nothing but the cache, and -N leaves nothing but the
        // anonymous attempt.
        bool given, ccache, saved, anonymous;
    };
    // With a credential cache and a Secret Service present.
    const Case cases[] = {
        {{}, false, true, true, true},
        {{"--use-kerberos=desired"}, false, true, true, true},
        {{"--use-kerberos=off"}, false, false, true, true},
        {{"-k"}, false, true, false, false},
        {{"-N"}, false, false, false, true},
        {{"-U", "a%b"}, true, false, false, false},
        {{"-U", "a%b", "-k"}, true, false, false, false},
    };
    for (const Case& c : cases) {
        FakeEnvironment fake;
        const Parsed p = Parse(c.args);
        ASSERT_TRUE(p.ok);
        CredentialChoice choice;
        std::string error;
        // The fake needs no answers: the rows with a user carry their password after the %, and
        // the others name no user.
        ASSERT_TRUE(ResolveCredentials(p.args, fake.Get(), choice, error)) << error;
        const AvailableSources s = SourcesForChoice(choice, true, true);
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(s.explicitLogin, c.given) << what;
        EXPECT_EQ(s.kerberosCcache, c.ccache) << what;
        EXPECT_EQ(s.savedLogin, c.saved) << what;
        EXPECT_EQ(s.anonymous, c.anonymous) << what;
    }
    // Absent sources stay absent.
    const AvailableSources none = SourcesForChoice(CredentialChoice(), false, false);
    EXPECT_FALSE(none.kerberosCcache);
    EXPECT_FALSE(none.savedLogin);
    EXPECT_TRUE(none.anonymous);
}

TEST(CredentialOptions, AuthenticationFileThatOthersMayReadIsRefused)
{
    // A writable array, because mkstemp replaces the X's in place; afterwards it holds the real
    // file's name.
    char path[] = "/tmp/lanscry-auth-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = "username = alice\npassword = File-secret-5\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
    close(fd);
    struct Case {
        mode_t mode;
        bool ok;
    };
    // Owner bits alone pass. One bit for the group or for others is enough to refuse, even a write
    // bit without a read bit, as in 0620.
    const Case cases[] = {{0600, true},  {0400, true},  {0640, false},
                          {0604, false}, {0620, false}, {0644, false}};
    for (const Case& c : cases) {
        // chmod sets the mode exactly, whereas a mode given at creation would be cut by the umask.
        ASSERT_EQ(chmod(path, c.mode), 0);
        SecretText read;
        std::string error;
        EXPECT_EQ(ReadAuthenticationFile(path, read, error), c.ok) << std::oct << c.mode;
        if (c.ok) {
            EXPECT_EQ(std::string(read.view()), text);
        } else {
            EXPECT_NE(error.find("other users"), std::string::npos) << error;
            // A refused file must not leave its secret in the caller's buffer.
            EXPECT_TRUE(read.empty());
        }
    }
    SecretText read;
    std::string error;
    // /tmp is normally open to other users as well, yet the message must speak of the file's kind,
    // not of its permissions.
    EXPECT_FALSE(ReadAuthenticationFile("/tmp", read, error));
    EXPECT_EQ(error, "not a regular file");
    unlink(path);
}

// A pipe of the shell's <(COMMAND): the reading end's /proc/self/fd path.
struct ShellPipe {
    // -1 marks an end that is not open, which the destructor skips.
    int fds[2] = {-1, -1};
    // EXPECT, because a fatal ASSERT returns from its function with a value-less statement that
    // gtest does not support in constructors.
    ShellPipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
    ~ShellPipe()
    {
        for (const int fd : fds)
            if (fd >= 0)
                close(fd);
    }
    // Names this process's own descriptor, so the reading end must stay open until the path has
    // been opened.
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fds[0]); }
    void CloseWriter()
    {
        close(fds[1]);
        // Keeps the destructor from closing this number again, when it may already belong to
        // another file.
        fds[1] = -1;
    }
};

TEST(CredentialOptions, APipeIsReadToItsEndWithinItsWait)
{
    const std::string text = "username = alice\npassword = Pipe-secret-9\n";
    {
        // The writer sends in two pieces, the second after the reader has
        // begun, then closes.
        ShellPipe p;
        // Sends "username =", so the reader finds data at once, then an empty pipe whose writer is
        // still open. It must not take that pause for the end.
        ASSERT_EQ(write(p.fds[1], text.data(), 10), 10);
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(write(p.fds[1], text.data() + 10, text.size() - 10),
                      (ssize_t)(text.size() - 10));
            // The reader sees the end of the file once no writing end is open, so without this the
            // read would run into its time limit.
            p.CloseWriter();
        });
        SecretText read;
        std::string error;
        // Not fatal: leaving the block before join() would destroy a running thread object, which
        // ends the whole program.
        EXPECT_TRUE(ReadAuthenticationFile(p.Path(), read, error)) << error;
        writer.join();
        EXPECT_EQ(std::string(read.view()), text);
    }
    {
        // A writer that never closes: refused at the end of the wait.
        ShellPipe p;
        ASSERT_EQ(write(p.fds[1], text.data(), 10), 10);
        const auto start = std::chrono::steady_clock::now();
        SecretText read;
        std::string error;
        EXPECT_FALSE(ReadAuthenticationFile(p.Path(), read, error));
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(error, "the pipe was not closed within 10 s");
        // The ten bytes that did arrive are dropped, so half a file is not mistaken for a login.
        EXPECT_TRUE(read.empty());
        // With the 10 s that the message states, this accepts from 9.9 s to just under 20 s: a
        // little slack below for timer rounding, much above for a busy machine.
        EXPECT_GE(waited, kAuthenticationPipeWait - std::chrono::milliseconds(100));
        EXPECT_LT(waited, kAuthenticationPipeWait + std::chrono::seconds(10));
    }
}
