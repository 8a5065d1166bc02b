// SPDX-License-Identifier: GPL-3.0-or-later
// The Secret Service layer against a real gnome-keyring-daemon in a private
// D-Bus session (secret-session.sh), and the rule that picks one of several
// saved items. Each suite runs under the mode it is written for.

#include "secrets/SecretStore.h"
#include "secrets/SavedLoginChoice.h"
#include "testsupport/SameMachineCases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Checks how a saved login is chosen, found, stored and forgotten. The tests of the choice and of
// the lower-casing need no service and run anywhere; the others first compare the session's mode
// with their own and skip if it differs, so one run covers one mode. Against a live keyring,
// secret-tool run through Shell plays the other program: it plants items for the lookups and
// confirms what the functions under test wrote or removed. The tests for the unlocked mode share
// one keyring, and some leave items in it, so new tests need server or user names of their own.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body.
// `mode` must be a string literal, because it is joined to the message by literal concatenation.
#define REQUIRE_MODE(mode)                                                                         \
    do {                                                                                           \
        if (Env("LANSCRY_SECRET_MODE") != mode)                                                    \
            GTEST_SKIP() << "runs under tests/support/secret-session.sh " mode;                    \
    } while (0)

// Runs a shell command; its standard output, or "" when it failed.
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    // A command that succeeds without output also gives "", so callers that need to know about
    // success append "&& echo ok". For a pipeline the shell reports the status of its last
    // command.
    return pclose(pipe) == 0 ? out : std::string();
}

// Uses the steady clock, so a change of the system time cannot distort the result. The tests print
// the figure and set no limit on it.
double SecondsOf(const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Login MakeLogin(const std::string& user, const std::string& domain, const std::string& password)
{
    Login login;
    login.user = user;
    login.domain = domain;
    login.password.Assign(password);
    return login;
}

}  // namespace

TEST(SavedLoginChoice, OrderOfTheRules)
{
    // A candidate is written as how its server name matched (0 as given, 1 lower case, 2 another
    // spelling), whether it is for one share only, its modification time and its user name.
    struct Case {
        const char* what;
        std::vector<SavedLoginCandidate> candidates;
        // Index into `candidates`, or -1 when there is nothing to choose from.
        int winner;
    };
    // In each row with several candidates the winner stands at index 1, so simply taking the first
    // would fail. Where an earlier rule decides, the loser is better on a later one: in the third
    // row it is newer, 900 against 100, and still loses because its match is 1 against 0.
    const Case cases[] = {
        {"none", {}, -1},
        {"one", {{0, false, 5, "a"}}, 0},
        {"server as given before lower case, even if older",
         {{1, false, 900, "new"}, {0, false, 100, "old"}},
         1},
        {"lower case before another spelling of the machine, even if older",
         {{2, false, 900, "other"}, {1, false, 100, "lower"}},
         1},
        {"another spelling still wins on the later rules",
         {{2, false, 100, "old"}, {2, false, 900, "new"}},
         1},
        {"whole server before one share, even if older",
         {{0, true, 900, "share"}, {0, false, 100, "server"}},
         1},
        {"most recently modified",
         {{0, false, 100, "a"}, {0, false, 300, "b"}, {0, false, 200, "c"}},
         1},
        {"same time: user name in byte order, whatever the service's order",
         {{0, false, 100, "zed"}, {0, false, 100, "amy"}},
         1},
        {"a modified time of 0 loses to any other", {{0, false, 0, "a"}, {0, false, 1, "b"}}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseSavedLogin(c.candidates), c.winner) << c.what;
}

TEST(SecretServerName, LowersAsciiOnly)
{
    EXPECT_EQ(SecretServerName("NAS-01.Example.ORG"), "nas-01.example.org");
    // The literals are split because a hex escape takes in every hex digit that follows: B and E
    // would become part of \x9C. The two UTF-8 bytes of the first letter must come out unchanged.
    EXPECT_EQ(SecretServerName("\xC3\x9C"
                               "BER"),
              "\xC3\x9C"
              "ber");  // Ü stays
}

TEST(UnlockedKeyring, FindsTheLoginStoredBySecretTool)
{
    REQUIRE_MODE("unlocked");
    const SecretServiceStatus status = QuerySecretService();
    EXPECT_EQ(status.state, SecretServiceState::Ready) << status.reason;
    EXPECT_TRUE(status.reason.empty());

    const SavedLoginLookup found = LookupSavedLogin(Env("LANSCRY_SECRET_SERVER"));
    ASSERT_TRUE(found.login) << found.reason;
    EXPECT_EQ(found.login->user, Env("LANSCRY_SECRET_USER"));
    EXPECT_EQ(found.login->domain, Env("LANSCRY_SECRET_DOMAIN"));
    // EXPECT_TRUE on a comparison prints only the expression when it fails, where EXPECT_EQ would
    // print both passwords.
    EXPECT_TRUE(found.login->password.view() == Env("LANSCRY_SECRET_PASSWORD"));

    // A server without an item: the lookup gives no login and must say why.
    const SavedLoginLookup other = LookupSavedLogin("192.0.2.1");
    EXPECT_FALSE(other.login);
    EXPECT_FALSE(other.reason.empty());
}

// Follows one item through its life: stored under an upper-case name, found, replaced, kept when
// another user is forgotten, and removed.
TEST(UnlockedKeyring, StoreLookupUpperCaseAndForget)
{
    REQUIRE_MODE("unlocked");
    std::string reason;
    ASSERT_TRUE(StoreSavedLogin("FILER", MakeLogin("bob", "OFFICE", "Stored-secret-1"), reason))
        << reason;
    // Stored in lower case, where file managers look, and found from the
    // upper-case text the Machine field gives.
    EXPECT_EQ(Shell("secret-tool lookup protocol smb server filer user bob"), "Stored-secret-1");
    const SavedLoginLookup upper = LookupSavedLogin("FILER");
    ASSERT_TRUE(upper.login) << upper.reason;
    EXPECT_EQ(upper.login->user, "bob");
    EXPECT_EQ(upper.login->domain, "OFFICE");
    EXPECT_TRUE(upper.login->password.view() == "Stored-secret-1");

    // Storing again for the same user and domain replaces the item.
    ASSERT_TRUE(StoreSavedLogin("filer", MakeLogin("bob", "OFFICE", "Stored-secret-2"), reason));
    // grep counts the label lines, one for each item found. A second store that added an item
    // instead of replacing it would give 2.
    EXPECT_EQ(
        Shell("secret-tool search --all protocol smb server filer 2>/dev/null | grep -c '^label'"),
        "1\n");

    bool removed = false;
    // Having nothing to forget is a success with `removed` false; a false return is kept for a
    // service that could not do the work.
    ASSERT_TRUE(ForgetSavedLogin("FILER", "someone-else", removed, reason)) << reason;
    EXPECT_FALSE(removed);
    EXPECT_TRUE(LookupSavedLogin("FILER").login);
    ASSERT_TRUE(ForgetSavedLogin("FILER", "bob", removed, reason)) << reason;
    EXPECT_TRUE(removed);
    EXPECT_FALSE(LookupSavedLogin("FILER").login);
    // Shell gives "" for a failed lookup, which is how secret-tool reports that no item matches.
    EXPECT_EQ(Shell("secret-tool lookup protocol smb server filer user bob"), "");
}

TEST(UnlockedKeyring, ExactCaseAndWholeServerItemsWin)
{
    REQUIRE_MODE("unlocked");
    // Stored by secret-tool, as another program would: under "Mixed" as
    // typed, under "mixed", and a share-only item under "Mixed".
    ASSERT_NE(Shell("printf lower-pw | secret-tool store --label=l xdg:schema "
                    "org.gnome.keyring.NetworkPassword protocol smb server mixed user lower && "
                    "printf share-pw | secret-tool store --label=s xdg:schema "
                    "org.gnome.keyring.NetworkPassword protocol smb server Mixed user share "
                    "object docs && echo ok"),
              "");
    // Two items compete: one under "mixed" for the whole server and one under "Mixed" for a single
    // share. The name match is weighed before the scope, so the share item wins.
    SavedLoginLookup found = LookupSavedLogin("Mixed");
    ASSERT_TRUE(found.login) << found.reason;
    EXPECT_EQ(found.login->user, "share");  // the only exact-case item
    ASSERT_NE(Shell("printf exact-pw | secret-tool store --label=e xdg:schema "
                    "org.gnome.keyring.NetworkPassword protocol smb server Mixed user exact && "
                    "echo ok"),
              "");
    // Now two items match the name as given, and the next rule decides between them.
    found = LookupSavedLogin("Mixed");
    ASSERT_TRUE(found.login);
    EXPECT_EQ(found.login->user, "exact");  // whole server beats the share item
    EXPECT_TRUE(found.login->password.view() == "exact-pw");
    found = LookupSavedLogin("MIXED");
    ASSERT_TRUE(found.login);
    EXPECT_EQ(found.login->user, "lower");  // only the lower-case form matches
}

// An item saved under one name of a machine is found, and forgotten, under
// every name of the same machine (MachineKey) and under no other; what
// StoreSavedLogin writes is unchanged (StoreLookupUpperCaseAndForget).
TEST(UnlockedKeyring, OneMachineInEverySpelling)
{
    REQUIRE_MODE("unlocked");
    int n = 0;
    for (const SameMachineCase& c : kSameMachineCases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b + ": " + c.why);
        // A user name of its own for each case, so a hit can be traced to the item stored for that
        // case and not to one left by another.
        const std::string user = "spelling-" + std::to_string(++n);
        // The single quotes keep the shell from interpreting characters in the machine's spelling.
        const std::string item = "protocol smb server '" + std::string(c.a) + "' user " + user;
        ASSERT_NE(Shell("printf pw-" + user +
                        " | secret-tool store --label=s xdg:schema "
                        "org.gnome.keyring.NetworkPassword " +
                        item + " && echo ok"),
                  "");
        // Stored under c.a and looked up under c.b: a login must come back exactly when the table
        // calls the two the same machine.
        const SavedLoginLookup found = LookupSavedLogin(c.b);
        ASSERT_EQ(found.login.has_value(), c.same) << found.reason;
        if (found.login) {
            EXPECT_EQ(found.login->user, user);
            EXPECT_TRUE(found.login->password.view() == "pw-" + user);
        }
        bool removed = false;
        std::string reason;
        // The call succeeds for a different machine as well; only `removed` tells whether an item
        // went.
        ASSERT_TRUE(ForgetSavedLogin(c.b, user, removed, reason)) << reason;
        EXPECT_EQ(removed, c.same);
        EXPECT_EQ(Shell("secret-tool lookup " + item).empty(), c.same);
        // Where the two names are different machines the item is still there, and it would stay in
        // the keyring for the later cases.
        Shell("secret-tool clear " + item);
    }
}

TEST(LockedKeyring, LockedItemIsAbsentAndNothingPrompts)
{
    REQUIRE_MODE("locked");
    // The item exists (secret-tool sees it, without its secret).
    EXPECT_NE(Shell("secret-tool search --all protocol smb server 127.0.0.1 2>/dev/null"), "");
    SavedLoginLookup found;
    // Only the lookup is timed. The figure is printed and not checked, so a prompt that waits for
    // an answer would show as a long time.
    const double seconds = SecondsOf([&] { found = LookupSavedLogin("127.0.0.1"); });
    std::printf("[ measured ] lookup in a locked keyring: %.3f s\n", seconds);
    EXPECT_FALSE(found.login);
    EXPECT_FALSE(found.reason.empty());

    const SecretServiceStatus status = QuerySecretService();
    EXPECT_EQ(status.state, SecretServiceState::Locked);
    EXPECT_NE(status.reason.find("locked"), std::string::npos) << status.reason;
    std::string reason;
    EXPECT_FALSE(StoreSavedLogin("127.0.0.1", MakeLogin("carol", "", "Never-stored-3"), reason));
    // The failed store gives the same reason as the status query, so the user reads one
    // explanation whichever call met the lock.
    EXPECT_EQ(reason, status.reason);
    // Starts as true so that the check below proves that a failing ForgetSavedLogin still sets it
    // to false.
    bool removed = true;
    EXPECT_FALSE(ForgetSavedLogin("127.0.0.1", "alice", removed, reason));
    EXPECT_FALSE(removed);
    // Still locked: nothing unlocked it on the way.
    EXPECT_EQ(QuerySecretService().state, SecretServiceState::Locked);
}

TEST(NoSecretService, AbsentAtOnceWithAReason)
{
    const std::string mode = Env("LANSCRY_SECRET_MODE");
    if (mode != "nobus" && mode != "noservice")
        GTEST_SKIP() << "runs under tests/support/secret-session.sh nobus or noservice";
    SecretServiceStatus status;
    SavedLoginLookup found;
    // Times both calls together, since each has to find out for itself that there is no service.
    const double seconds = SecondsOf([&] {
        status = QuerySecretService();
        found = LookupSavedLogin("127.0.0.1");
    });
    std::printf("[ measured ] %s: status and lookup in %.3f s\n", mode.c_str(), seconds);
    EXPECT_EQ(status.state, SecretServiceState::Absent);
    // The two modes fail at different points, with no bus to connect to or a bus without the
    // service, and the reason must tell them apart.
    EXPECT_NE(status.reason.find(mode == "nobus" ? "no D-Bus session" : "No Secret Service"),
              std::string::npos)
        << status.reason;
    EXPECT_FALSE(found.login);
    EXPECT_EQ(found.reason, status.reason);
    std::string reason;
    EXPECT_FALSE(StoreSavedLogin("127.0.0.1", MakeLogin("dave", "", "Never-stored-4"), reason));
    EXPECT_EQ(reason, status.reason);
}
