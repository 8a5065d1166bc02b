// SPDX-License-Identifier: GPL-3.0-or-later
// ListingController over the scripted share source and a fake saved-login
// store: which sources a listing may present, the logins given in this run,
// the user named after a refusal, the fallback address of one listing, and
// when a given login is saved.

#include "shares/ListingController.h"
#include "testsupport/ScriptedShareSource.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kAccessDenied = 5;

Login MakeLogin(std::string user, std::string domain, std::string password)
{
    Login login;
    login.user = std::move(user);
    login.domain = std::move(domain);
    login.password.Assign(password);
    return login;
}

// Stands in for the saved-login store: logins by host, the lookups and the
// saves it was asked for, and a reason to refuse saving with.
struct FakeLoginStore {
    std::map<std::u16string, Login> saved;
    std::vector<std::u16string> lookups;
    struct Save {
        std::string server;
        std::string user;
        std::string password;
    };
    std::vector<Save> saves;
    std::string refusal;  // non-empty: Store refuses with it

    SavedLoginFinder Finder()
    {
        return [this](const std::u16string& machine) -> std::optional<Login> {
            lookups.push_back(machine);
            const auto it = saved.find(machine);
            return it == saved.end() ? std::nullopt : std::optional<Login>(it->second);
        };
    }
    LoginSaver Saver()
    {
        return [this](const std::string& server, const Login& login, std::string& reason) {
            if (!refusal.empty()) {
                reason = refusal;
                return false;
            }
            saves.push_back({server, login.user, std::string(login.password.view())});
            return true;
        };
    }
};

// A server that lists two shares for the logins `takes` accepts and
// refuses every other login, the ticket included.
std::unique_ptr<ScriptedShareSource> ServerTaking(std::function<bool(const Login&)> takes)
{
    auto self = std::make_shared<ScriptedShareSource*>(nullptr);
    auto source = std::make_unique<ScriptedShareSource>(
        [self, takes](std::size_t, std::uint32_t) -> ScriptedAnswer {
            ScriptedShareSource& server = **self;
            const std::optional<Login>& login =
                server.logins.empty() ? std::optional<Login>() : server.logins.back();
            if (login && takes(*login))
                return {NERR_Success, {Share("public"), Share("IPC$", STYPE_IPC | STYPE_SPECIAL)}};
            server.failure = {ShareCause::AccessDenied, "NT_STATUS_ACCESS_DENIED"};
            return {kAccessDenied, {}};
        });
    *self = source.get();
    return source;
}

// A server that lists for the user `user` ("" for anonymous).
std::unique_ptr<ScriptedShareSource> ServerFor(std::string user)
{
    return ServerTaking([user](const Login& login) { return login.user == user; });
}

// The users presented to the server, in order; "(ticket)" for the source's
// own choice. The last presentation, which hands the source back its own
// choice, is left out.
std::vector<std::string> Presented(const ScriptedShareSource& source)
{
    std::vector<std::string> users;
    for (std::size_t i = 0; i + 1 < source.logins.size(); ++i)
        users.push_back(source.logins[i] ? source.logins[i]->user : "(ticket)");
    return users;
}

std::vector<std::u16string> Names(const std::vector<std::unique_ptr<ShareItem>>& items)
{
    std::vector<std::u16string> names;
    for (const auto& item : items)
        names.push_back(item->shareName);
    return names;
}

struct Listed {
    std::vector<std::unique_ptr<ShareItem>> items;
    ShareReceiver Receiver()
    {
        return [this](std::unique_ptr<ShareItem> item) { items.push_back(std::move(item)); };
    }
};

}  // namespace

// Which sources a listing may present: a login given for the machine, the
// ticket as the check says at that moment, saved logins when there is a
// store.
TEST(ListingController, SourcesFollowTheContext)
{
    struct Case {
        const char* what;
        bool given;
        bool store;
        std::optional<bool> ticket;  // nullopt: no check set
        AvailableSources want;
    };
    const auto sources = [](bool given, bool ticket, bool saved) {
        AvailableSources s;
        s.explicitLogin = given;
        s.kerberosCcache = ticket;
        s.savedLogin = saved;
        return s;
    };
    const Case cases[] = {
        {"nothing set: anonymous only", false, false, std::nullopt, sources(false, false, false)},
        {"a ticket", false, false, true, sources(false, true, false)},
        {"the check says no ticket", false, false, false, sources(false, false, false)},
        {"a store", false, true, false, sources(false, false, true)},
        {"a given login, a ticket and a store", true, true, true, sources(true, true, true)},
        {"a given login alone", true, false, std::nullopt, sources(true, false, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedShareSource source;
        ListingController controller(source);
        FakeLoginStore store;
        std::function<bool()> check;
        if (c.ticket)
            check = [t = *c.ticket] { return t; };
        controller.SetCredentialSources(c.store ? store.Finder() : SavedLoginFinder(),
                                        c.store ? store.Saver() : LoginSaver(), check);
        if (c.given)
            controller.GiveLogin(u"FILESERVER", MakeLogin("alice", "", "pw"));
        const AvailableSources got = controller.SourcesFor(u"FILESERVER");
        EXPECT_EQ(got.explicitLogin, c.want.explicitLogin);
        EXPECT_EQ(got.kerberosCcache, c.want.kerberosCcache);
        EXPECT_EQ(got.savedLogin, c.want.savedLogin);
        EXPECT_TRUE(got.anonymous);
        // A login given for one machine is no source for another.
        EXPECT_FALSE(controller.SourcesFor(u"OTHER").explicitLogin);
    }
}

// The ticket is asked at every listing: a ticket that appears after the
// first listing is presented at the second.
TEST(ListingController, AsksForTheTicketAtEveryListing)
{
    auto source = ServerFor("");
    ListingController controller(*source);
    int asked = 0;
    bool ticket = false;
    controller.SetCredentialSources({}, {}, [&] {
        ++asked;
        return ticket;
    });
    Listed first;
    controller.List(u"FILESERVER", first.Receiver());
    EXPECT_EQ(Presented(*source), (std::vector<std::string>{""}));
    ticket = true;
    source->logins.clear();
    Listed second;
    const CredentialListing& attempts = controller.List(u"FILESERVER", second.Receiver());
    EXPECT_EQ(Presented(*source), (std::vector<std::string>{"(ticket)", ""}));
    EXPECT_EQ(attempts.tried, (std::vector<CredentialSource>{CredentialSource::KerberosCcache,
                                                             CredentialSource::Anonymous}));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Names(second.items), (std::vector<std::u16string>{u"public", u"IPC$"}));
}

// A login given for a machine is kept for the run under its text with A-Z
// folded, presented alone (a refusal does not go on to anonymous), and
// named in TriedUser; a listing that presented no given login names none.
TEST(ListingController, GivenLoginsAreKeptForTheRunAndPresentedAlone)
{
    auto source = ServerFor("alice");
    ListingController controller(*source);
    FakeLoginStore store;
    store.saved[u"FileServer"] = MakeLogin("alice", "", "saved-pw");
    controller.SetCredentialSources(store.Finder(), store.Saver(), [] { return false; });

    controller.GiveLogin(u"FileServer", MakeLogin("bob", "WORKGROUP", "wrong"));
    ASSERT_NE(controller.Logins().Find(u"FILESERVER"), nullptr);
    EXPECT_EQ(controller.Logins().Find(u"fileserver")->user, "bob");
    EXPECT_EQ(controller.Logins().Find(u"OTHER"), nullptr);

    Listed refused;
    controller.List(u"FILESERVER", refused.Receiver());
    EXPECT_EQ(Presented(*source), (std::vector<std::string>{"bob"}));
    EXPECT_TRUE(store.lookups.empty()) << "a given login is tried alone";
    EXPECT_TRUE(refused.items.empty());
    EXPECT_EQ(controller.LastListing().cause, ShareCause::AccessDenied);
    EXPECT_EQ(controller.TriedUser(), "WORKGROUP\\bob");

    // A new login replaces the old one; without a domain the user alone.
    controller.GiveLogin(u"fileserver", MakeLogin("alice", "", "right"));
    source->logins.clear();
    Listed listed;
    controller.List(u"FILESERVER", listed.Receiver());
    EXPECT_EQ(Presented(*source), (std::vector<std::string>{"alice"}));
    ASSERT_TRUE(source->logins.front());
    EXPECT_EQ(source->logins.front()->password.view(), "right");
    EXPECT_EQ(Names(listed.items), (std::vector<std::u16string>{u"public", u"IPC$"}));
    EXPECT_TRUE(controller.LastListing().Whole());
    EXPECT_EQ(controller.TriedUser(), "alice");

    // Another machine goes the usual way: the saved login, then anonymous.
    source->logins.clear();
    Listed other;
    controller.List(u"OTHER", other.Receiver());
    EXPECT_EQ(Presented(*source), (std::vector<std::string>{""}));
    EXPECT_EQ(store.lookups, (std::vector<std::u16string>{u"OTHER"}));
    EXPECT_EQ(controller.TriedUser(), "");
}

// The saved login is looked up for the machine as typed and presented
// after the ticket; without a store nothing is looked up.
TEST(ListingController, PresentsTheSavedLoginAfterTheTicket)
{
    auto source = ServerFor("saved-user");
    ListingController controller(*source);
    FakeLoginStore store;
    store.saved[u"fs.example.org"] = MakeLogin("saved-user", "DOM", "pw");
    controller.SetCredentialSources(store.Finder(), store.Saver(), [] { return true; });
    Listed listed;
    controller.List(u"fs.example.org", listed.Receiver());
    EXPECT_EQ(Presented(*source), (std::vector<std::string>{"(ticket)", "saved-user"}));
    EXPECT_EQ(store.lookups, (std::vector<std::u16string>{u"fs.example.org"}));
    EXPECT_EQ(listed.items.size(), 2u);
    EXPECT_EQ(controller.TriedUser(), "") << "a saved login is no given one";

    controller.SetCredentialSources({}, {}, [] { return true; });
    source->logins.clear();
    Listed without;
    controller.List(u"fs.example.org", without.Receiver());
    EXPECT_EQ(Presented(*source), (std::vector<std::string>{"(ticket)", ""}));
    EXPECT_EQ(store.lookups.size(), 1u);
}

// The fallback address is in force for the listing's calls and gone after
// it; a listing without one has none.
TEST(ListingController, FallbackAddressHoldsForOneListing)
{
    auto source = ServerFor("");
    ListingController controller(*source);
    Listed listed;
    controller.List(u"NAS", listed.Receiver(), "169.254.7.9");
    ASSERT_FALSE(source->calls.empty());
    for (const ScriptedShareSource::Call& call : source->calls)
        EXPECT_EQ(call.fallback, "169.254.7.9");
    EXPECT_EQ(source->fallbackAddress, "");

    source->calls.clear();
    source->fallbackAddress = "stale";
    Listed again;
    controller.List(u"NAS", again.Receiver());
    ASSERT_FALSE(source->calls.empty());
    EXPECT_EQ(source->calls.front().fallback, "");
}

// The bound on records reaches the listing.
TEST(ListingController, TheLimitBoundsTheListing)
{
    ScriptedShareSource source;
    source.servers[u"FILESERVER"] = {Share("a"), Share("b"), Share("c"), Share("d")};
    ListingController controller(source);
    Listed listed;
    controller.List(u"FILESERVER", listed.Receiver(), {}, 3);
    EXPECT_EQ(listed.items.size(), 3u);
    EXPECT_EQ(controller.LastListing().cause, ShareCause::TooManyShares);
    EXPECT_EQ(source.outstanding(), 0u);
}

// Remember: the given login is saved under the machine's host once the
// machine listed with it, and only then.
TEST(ListingController, SavesAGivenLoginOnlyAfterAWholeListing)
{
    struct Case {
        const char* what;
        std::u16string machine;
        bool store;
        bool give;
        std::string password;  // "right" lists, anything else is refused
        std::string refusal;   // the store's, or none
        bool ok;
        std::vector<std::string> saved;  // server:user:password
    };
    const Case cases[] = {
        {"listed: saved under the host",
         u"\\\\FILESERVER\\public",
         true,
         true,
         "right",
         "",
         true,
         {"FILESERVER:alice:right"}},
        {"an address form: its host",
         u"smb://fs.example.org/",
         true,
         true,
         "right",
         "",
         true,
         {"fs.example.org:alice:right"}},
        {"refused: not saved", u"FILESERVER", true, true, "wrong", "", true, {}},
        {"no store: nothing to save", u"FILESERVER", false, true, "right", "", true, {}},
        {"no given login: nothing to save", u"FILESERVER", true, false, "right", "", true, {}},
        {"the local computer has no host", u"", true, true, "right", "", true, {}},
        {"the store refuses: its reason",
         u"FILESERVER",
         true,
         true,
         "right",
         "the keyring is locked",
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source =
            ServerTaking([](const Login& login) { return login.password.view() == "right"; });
        ListingController controller(*source);
        FakeLoginStore store;
        store.refusal = c.refusal;
        controller.SetCredentialSources(c.store ? store.Finder() : SavedLoginFinder(),
                                        c.store ? store.Saver() : LoginSaver(), {});
        if (c.give)
            controller.GiveLogin(c.machine, MakeLogin("alice", "", c.password));
        Listed listed;
        controller.List(c.machine, listed.Receiver());
        std::string reason;
        EXPECT_EQ(controller.SaveGivenLogin(c.machine, reason), c.ok);
        EXPECT_EQ(reason, c.refusal);
        std::vector<std::string> saved;
        for (const FakeLoginStore::Save& s : store.saves)
            saved.push_back(s.server + ":" + s.user + ":" + s.password);
        EXPECT_EQ(saved, c.saved);
    }
}
