// SPDX-License-Identifier: GPL-3.0-or-later
// Logins: the password's holder, and the logins of a run by machine.

#include "shares/Login.h"
#include "shares/Utf.h"
#include "testsupport/AnonymousCases.h"
#include "testsupport/SameMachineCases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

TEST(SecretText, CopiesMovesAndClears)
{
    SecretText a("correct horse");
    SecretText copy(a);
    EXPECT_EQ(copy.view(), "correct horse");
    EXPECT_TRUE(copy == a);

    // A move leaves nothing behind in the source, long or short.
    for (const char* text : {"short", "a password long enough to live outside the object"}) {
        SecretText from(text);
        SecretText to(std::move(from));
        EXPECT_EQ(to.view(), text);
        EXPECT_TRUE(from.empty());  // NOLINT(bugprone-use-after-move)
        SecretText assigned;
        assigned = std::move(to);
        EXPECT_EQ(assigned.view(), text);
        EXPECT_TRUE(to.empty());  // NOLINT(bugprone-use-after-move)
    }

    a.Assign("x");
    EXPECT_EQ(a.view(), "x");
    EXPECT_EQ(std::string(a.c_str()), "x");
    a.Clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(std::string(a.c_str()), "");
}

TEST(SecretText, WipeStringZeroesTheCharacters)
{
    // The wiped characters are observed through a view of the buffer taken
    // before the wipe; the string's capacity keeps that buffer alive.
    std::string text(64, 'p');
    const char* data = text.data();
    const std::size_t capacity = text.capacity();
    WipeString(text);
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(text.capacity(), capacity);
    ASSERT_EQ(text.data(), data);
    for (std::size_t i = 1; i < 64; ++i)
        EXPECT_EQ(data[i], '\0') << i;
}

TEST(MachineLogins, OnePerMachineInEveryForm)
{
    MachineLogins logins;
    Login alice;
    alice.user = "alice";
    alice.password.Assign("a-pass");
    logins.Remember(u"FILER", alice);

    struct Case {
        const char16_t* machine;
        bool found;
    };
    const Case cases[] = {
        {u"FILER", true},
        {u"filer", true},
        {u"FiLeR", true},
        {u"\\\\FILER", true},  // the same host in another form
        {u"\\\\FILER\\PUBLIC", true},
        {u"SMB://filer.local/x", true},  // and its mDNS name
        {u"  FILER  ", true},
        {u"FILER2", false},
        {u"", false},            // the local computer
        {u"F\u0130LER", false},  // only A-Z fold
        {u"FILER.EXAMPLE.ORG", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logins.Find(c.machine) != nullptr, c.found)
            << std::string(c.machine, c.machine + std::char_traits<char16_t>::length(c.machine));
    EXPECT_EQ(logins.Find(u"filer")->user, "alice");

    Login bob;
    bob.user = "bob";
    logins.Remember(u"filer", bob);  // replaces
    EXPECT_EQ(logins.Find(u"FILER")->user, "bob");
    logins.Forget(u"Filer");
    EXPECT_EQ(logins.Find(u"FILER"), nullptr);
}

// A login given for one name is found under every name of the same machine
// (MachineKey), and under no other.
TEST(MachineLogins, SameMachineSameLogin)
{
    for (const SameMachineCase& c : kSameMachineCases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b + ": " + c.why);
        MachineLogins logins;
        Login login;
        login.user = "bob";
        logins.Remember(Utf8ToUtf16(c.a), login);
        EXPECT_EQ(logins.Find(Utf8ToUtf16(c.b)) != nullptr, c.same);
        logins.Forget(Utf8ToUtf16(c.b));
        EXPECT_EQ(logins.Find(Utf8ToUtf16(c.a)) == nullptr, c.same);
    }
}

TEST(Login, AnonymousIsAnEmptyUserAndPassword)
{
    for (const AnonymousCase& c : kAnonymousCases)
        for (const KerberosUse kerberos :
             {KerberosUse::Off, KerberosUse::Desired, KerberosUse::Required})
            EXPECT_EQ(IsAnonymous(c.MakeLogin(kerberos)), c.anonymous)
                << c.what << ", Kerberos " << int(kerberos);
}

// WipeSecret zeroes exactly the bytes it is given, whatever their number,
// and leaves their neighbours alone.
TEST(WipeSecret, ZeroesExactlyTheBytesGiven)
{
    const struct {
        std::size_t offset, size;
    } cases[] = {{0, 0}, {0, 1}, {5, 17}, {0, 64}, {63, 1}, {31, 0}};
    for (const auto& c : cases) {
        char buffer[64];
        std::memset(buffer, 'p', sizeof buffer);
        WipeSecret(buffer + c.offset, c.size);
        for (std::size_t i = 0; i < sizeof buffer; ++i) {
            const bool wiped = i >= c.offset && i < c.offset + c.size;
            EXPECT_EQ(buffer[i], wiped ? '\0' : 'p') << c.offset << "+" << c.size << " at " << i;
        }
    }
    WipeSecret(nullptr, 0);  // nothing to wipe
}
