// SPDX-License-Identifier: GPL-3.0-or-later
// EnumerateWithCredentials over a scripted server that answers for the
// login presented: which logins reach the server in which order, which
// records the receiver gets, and what the last attempt says.

#include "shares/CredentialEnumeration.h"
#include "AvailableSourcesFor.h"
#include "testsupport/RefusalCases.h"
#include "testsupport/ScriptedShareSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using CS = CredentialSource;

// Which login a call was made with.
enum class Kind { Given, Ticket, Saved, Anonymous, Nothing };

// These words also begin the names of the records that the scripted server returns, such as
// "ticket-a", so changing one means changing the expected records in kCases.
const char* KindText(Kind kind)
{
    switch (kind) {
    case Kind::Given: return "given";
    case Kind::Ticket: return "ticket";
    case Kind::Saved: return "saved";
    case Kind::Anonymous: return "anonymous";
    case Kind::Nothing: return "nothing presented";
    }
    // Reached only by a value outside the enumeration. With no default label in the switch,
    // compilers can warn when a new Kind is not handled.
    return "?";
}

// How the server answers one login.
enum class Answer {
    Lists,         // three records in two calls ("more data", then the rest)
    Denied,        // access denied at the first call
    LogonFailure,  // the user name or password refused at the first call
    NoAnswer,      // the host did not answer
    DeniedMidList  // two records with "more data", then access denied
};

constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kLogonFailure = 1326;
constexpr std::uint32_t kNoAnswer = 121;

// Mixed case on purpose: the server name in each call and the one passed to the finder are
// compared exactly, so a changed spelling on the way would show.
const std::u16string kServer = u"FileServer";

// Differs from SavedLogin in each field it sets, and KindOf compares whole logins, so a login
// altered on its way to the source is not recognised as this one.
Login GivenLogin()
{
    Login login;
    login.user = "given-user";
    login.domain = "GIVENDOM";
    login.password.Assign("given-pw");
    login.kerberos = KerberosUse::Off;
    return login;
}

Login SavedLogin()
{
    Login login;
    login.user = "saved-user";
    login.domain = "SAVEDDOM";
    login.password.Assign("saved-pw");
    return login;
}

// Names the login in force from the record of logins handed to the source, looking only at the
// last entry. An entry without a login means that the source uses its own choice, which counts as
// the ticket here.
Kind KindOf(const std::vector<std::optional<Login>>& logins)
{
    if (logins.empty())
        return Kind::Nothing;
    const std::optional<Login>& login = logins.back();
    // Must be tested before the comparisons below, which read the login inside the optional.
    if (!login)
        return Kind::Ticket;
    if (*login == GivenLogin())
        return Kind::Given;
    if (*login == SavedLogin())
        return Kind::Saved;
    if (IsAnonymous(*login))
        return Kind::Anonymous;
    // A login that matches none of the known ones shows up as "nothing presented" and so fails the
    // comparison with the expected list.
    return Kind::Nothing;
}

// One row: what is available, how the server answers each login, and what must come of it.
struct Case {
    const char* what;
    AvailableSources available;
    bool given;                      // a login is passed as `given`
    bool finder;                     // a SavedLoginFinder is passed
    bool savedItem;                  // the finder has an item for the machine
    std::map<Kind, Answer> answers;  // a login not named here is denied
    // Differs from `tried` when the saved login's turn comes without an item: the source counts as
    // tried, but no login reaches the server.
    std::vector<Kind> presented;     // the logins that reached the server, in order
    std::vector<CS> tried;
    std::vector<std::string> records;  // as the receiver got them
    ShareCause cause;                  // of the last attempt
    bool presentedAny;
};

// Take the row "no saved item: passed over as refused, without a call". The ticket is denied
// because `answers` does not name it, the finder returns nothing, and anonymous lists. So
// `presented` holds two logins, `tried` holds three sources, and the records are the two of the
// first anonymous call and the one of the second.
const Case kCases[] = {
    {"everything refused: ticket, saved login, anonymous, each once",
     Sources(false, true, true, true),
     false,
     true,
     true,
     {},
     {Kind::Ticket, Kind::Saved, Kind::Anonymous},
     {CS::KerberosCcache, CS::SavedLogin, CS::Anonymous},
     {},
     ShareCause::AccessDenied,
     true},
    {"logon failure goes on as access denied does",
     Sources(false, true, true, true),
     false,
     true,
     true,
     {{Kind::Ticket, Answer::LogonFailure},
      {Kind::Saved, Answer::LogonFailure},
      {Kind::Anonymous, Answer::Lists}},
     {Kind::Ticket, Kind::Saved, Kind::Anonymous},
     {CS::KerberosCcache, CS::SavedLogin, CS::Anonymous},
     {"anonymous-a", "anonymous-b", "anonymous-c"},
     ShareCause::None,
     true},
    {"the ticket lists: nothing more is presented",
     Sources(false, true, true, true),
     false,
     true,
     true,
     {{Kind::Ticket, Answer::Lists}},
     {Kind::Ticket},
     {CS::KerberosCcache},
     {"ticket-a", "ticket-b", "ticket-c"},
     ShareCause::None,
     true},
    {"ticket refused, the saved login lists",
     Sources(false, true, true, true),
     false,
     true,
     true,
     {{Kind::Saved, Answer::Lists}},
     {Kind::Ticket, Kind::Saved},
     {CS::KerberosCcache, CS::SavedLogin},
     {"saved-a", "saved-b", "saved-c"},
     ShareCause::None,
     true},
    {"no answer ends it at the first source",
     Sources(false, true, true, true),
     false,
     true,
     true,
     {{Kind::Ticket, Answer::NoAnswer}},
     {Kind::Ticket},
     {CS::KerberosCcache},
     {},
     ShareCause::NoAnswer,
     true},
    {"refused, then no answer: anonymous is not tried",
     Sources(false, true, true, true),
     false,
     true,
     true,
     {{Kind::Saved, Answer::NoAnswer}},
     {Kind::Ticket, Kind::Saved},
     {CS::KerberosCcache, CS::SavedLogin},
     {},
     ShareCause::NoAnswer,
     true},
    {"a given login refused is tried alone",
     Sources(true, true, true, true),
     true,
     true,
     true,
     {},
     {Kind::Given},
     {CS::Explicit},
     {},
     ShareCause::AccessDenied,
     true},
    {"a given login with a logon failure is tried alone",
     Sources(true, true, true, true),
     true,
     true,
     true,
     {{Kind::Given, Answer::LogonFailure}},
     {Kind::Given},
     {CS::Explicit},
     {},
     ShareCause::LogonFailure,
     true},
    {"a given login lists",
     Sources(true, true, true, true),
     true,
     true,
     true,
     {{Kind::Given, Answer::Lists}},
     {Kind::Given},
     {CS::Explicit},
     {"given-a", "given-b", "given-c"},
     ShareCause::None,
     true},
    {"explicit available but no login given: the usual order",
     Sources(true, true, false, true),
     false,
     true,
     true,
     {{Kind::Anonymous, Answer::Lists}},
     {Kind::Ticket, Kind::Anonymous},
     {CS::KerberosCcache, CS::Anonymous},
     {"anonymous-a", "anonymous-b", "anonymous-c"},
     ShareCause::None,
     true},
    {"no saved item: passed over as refused, without a call",
     Sources(false, true, true, true),
     false,
     true,
     false,
     {{Kind::Anonymous, Answer::Lists}},
     {Kind::Ticket, Kind::Anonymous},
     {CS::KerberosCcache, CS::SavedLogin, CS::Anonymous},
     {"anonymous-a", "anonymous-b", "anonymous-c"},
     ShareCause::None,
     true},
    {"no saved item after a ticket that got no answer: nothing more",
     Sources(false, true, true, true),
     false,
     true,
     false,
     {{Kind::Ticket, Answer::NoAnswer}},
     {Kind::Ticket},
     {CS::KerberosCcache},
     {},
     ShareCause::NoAnswer,
     true},
    {"only a saved login and no item: the server is not asked",
     Sources(false, false, true, false),
     false,
     true,
     false,
     {},
     {},
     {CS::SavedLogin},
     {},
     ShareCause::None,
     false},
    {"a saved-login source without a finder is left out",
     Sources(false, true, true, true),
     false,
     false,
     false,
     {},
     {Kind::Ticket, Kind::Anonymous},
     {CS::KerberosCcache, CS::Anonymous},
     {},
     ShareCause::AccessDenied,
     true},
    {"Kerberos required: the ticket alone",
     Sources(false, true, false, false),
     false,
     true,
     true,
     {},
     {Kind::Ticket},
     {CS::KerberosCcache},
     {},
     ShareCause::AccessDenied,
     true},
    {"anonymous alone",
     Sources(false, false, false, true),
     false,
     true,
     true,
     {{Kind::Anonymous, Answer::Lists}},
     {Kind::Anonymous},
     {CS::Anonymous},
     {"anonymous-a", "anonymous-b", "anonymous-c"},
     ShareCause::None,
     true},
    {"nothing at all",
     Sources(false, false, false, false),
     false,
     true,
     true,
     {},
     {},
     {},
     {},
     ShareCause::None,
     false},
    // Records already delivered cannot be taken back: an attempt refused
    // after its first records ends the enumeration, so no record of another
    // login follows them.
    {"refused in the middle of the list: no second attempt after records",
     Sources(false, true, true, true),
     false,
     true,
     true,
     {{Kind::Ticket, Answer::DeniedMidList}, {Kind::Saved, Answer::Lists}},
     {Kind::Ticket},
     {CS::KerberosCcache},
     {"ticket-a", "ticket-b"},
     ShareCause::AccessDenied,
     true},
    {"refused before any record, then a list: that list only",
     Sources(false, true, true, true),
     false,
     true,
     true,
     {{Kind::Ticket, Answer::Denied},
      {Kind::Saved, Answer::DeniedMidList},
      {Kind::Anonymous, Answer::Lists}},
     {Kind::Ticket, Kind::Saved},
     {CS::KerberosCcache, CS::SavedLogin},
     {"saved-a", "saved-b"},
     ShareCause::AccessDenied,
     true},
};

// GoogleTest finds this through the namespace of Case, so it has to stay beside the type. It makes
// a failing row print its description instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.what;
}

// Turns a list into text such as "[ticket, saved]", or "[]" when empty, so that a failed
// comparison reads in words and not in enumerator numbers.
std::string Describe(const std::vector<Kind>& kinds)
{
    std::string text;
    for (const Kind k : kinds)
        text += std::string(text.empty() ? "" : ", ") + KindText(k);
    return "[" + text + "]";
}

class CredentialEnumeration : public testing::TestWithParam<Case> {};

// Runs one row from end to end. The scripted source answers by the login it was last given, while
// the receiver and the finder note what reaches them. Afterwards the logins, the calls, the
// records and the questions to the store are each compared with the row.
TEST_P(CredentialEnumeration, PresentsSourcesInOrderAndDeliversOneAttempt)
{
    const Case& c = GetParam();
    // The script has to look at the source that owns it, which does not exist until the script has
    // been passed in. The pointer is filled in right after construction, before the first call.
    ScriptedShareSource* self = nullptr;
    std::vector<Kind> callKinds;
    auto source = std::make_unique<ScriptedShareSource>(
        [&](std::size_t, std::uint32_t resumeIn) -> ScriptedAnswer {
            // Worked out afresh at each call, so a call made under the wrong login gets that
            // login's answer and also shows in callKinds.
            const Kind kind = KindOf(self->logins);
            callKinds.push_back(kind);
            const auto it = c.answers.find(kind);
            const Answer answer = it == c.answers.end() ? Answer::Denied : it->second;
            const std::string prefix = KindText(kind);
            // A resume value of 0 marks the start of a list. The enumeration has to come back with
            // the value it was given; starting from 0 again would fetch the first two records over
            // and over until callLimit stops it.
            const bool first = resumeIn == 0;
            switch (answer) {
            case Answer::Lists:
                if (first)
                    return {ERROR_MORE_DATA, {Share(prefix + "-a"), Share(prefix + "-b")}, 2};
                return {NERR_Success, {Share(prefix + "-c")}, 3};
            case Answer::DeniedMidList:
                if (first)
                    return {ERROR_MORE_DATA, {Share(prefix + "-a"), Share(prefix + "-b")}, 2};
                // The failure is set before the status is returned, so the cause is in place when
                // the enumeration asks why the call failed.
                self->failure = {ShareCause::AccessDenied, "NT_STATUS_ACCESS_DENIED"};
                return {kAccessDenied, {}, 0};
            case Answer::Denied:
                self->failure = {ShareCause::AccessDenied, "NT_STATUS_ACCESS_DENIED"};
                return {kAccessDenied, {}, 0};
            case Answer::LogonFailure:
                self->failure = {ShareCause::LogonFailure, "NT_STATUS_LOGON_FAILURE"};
                return {kLogonFailure, {}, 0};
            case Answer::NoAnswer:
                self->failure = {ShareCause::NoAnswer, "NT_STATUS_IO_TIMEOUT"};
                return {kNoAnswer, {}, 0};
            }
            // Reached by no enumerator; it gives the lambda a return value on every path.
            return {kAccessDenied, {}, 0};
        });
    self = source.get();
    // Turns an endless loop into a failed check of limitReached below. The longest row needs four
    // calls: two refusals and a list in two parts.
    source->callLimit = 50;

    std::vector<std::string> received;
    // Copies the name one UTF-16 unit to one char, which is enough because the scripted names are
    // plain ASCII. The item itself is destroyed when the lambda returns.
    const ShareReceiver receive = [&](std::unique_ptr<ShareItem> item) {
        received.emplace_back(item->shareName.begin(), item->shareName.end());
    };
    std::vector<std::u16string> asked;
    // Notes the machine before deciding on an answer, so a question to the store is counted even
    // when there is no item.
    const SavedLoginFinder finder = [&](const std::u16string& machine) -> std::optional<Login> {
        asked.push_back(machine);
        if (!c.savedItem)
            return std::nullopt;
        return SavedLogin();
    };
    const std::optional<Login> given =
        c.given ? std::optional<Login>(GivenLogin()) : std::optional<Login>();

    // A default constructed finder is an empty function, which is how a caller says that there is
    // no store to ask.
    const CredentialListing result = EnumerateWithCredentials(
        *source, kServer, receive, c.available, given, c.finder ? finder : SavedLoginFinder());

    // Each presentation but the last is followed by its calls; the last one
    // hands the source back its own choice.
    ASSERT_FALSE(source->logins.empty());
    // Holds in rows that present nothing too: the source must end up free to choose for itself, so
    // the next user of it does not inherit this login.
    EXPECT_FALSE(source->logins.back().has_value()) << "the source keeps a presented login";
    std::vector<Kind> presented;
    // Leaves out the last entry, which KindOf would read as one more ticket. For the entries none,
    // saved, anonymous, none this gives ticket, saved, anonymous.
    for (std::size_t i = 0; i + 1 < source->logins.size(); ++i) {
        // KindOf looks at the end of a list, so each entry is presented to it as the end of a
        // shortened copy.
        std::vector<std::optional<Login>> upTo(source->logins.begin(),
                                               source->logins.begin() + (std::ptrdiff_t)i + 1);
        presented.push_back(KindOf(upTo));
    }
    EXPECT_EQ(Describe(presented), Describe(c.presented));

    // Every call was made with a presented login, and each login's calls are
    // one run: no login comes back after another one.
    std::vector<Kind> runs;
    // Folds neighbouring calls with the same login into one: ticket, saved, saved becomes ticket,
    // saved. A login that came back later would start another run and make the lists differ.
    for (const Kind k : callKinds)
        if (runs.empty() || runs.back() != k)
            runs.push_back(k);
    EXPECT_EQ(Describe(runs), Describe(c.presented));

    EXPECT_EQ(result.tried, c.tried);
    EXPECT_EQ(received, c.records);
    // The listing's own count must agree with what the receiver got, also when the list broke off
    // after two records.
    EXPECT_EQ(result.listing.records, c.records.size());
    EXPECT_EQ(result.presented, c.presentedAny);
    // With nothing presented no call was made, so the listing has no cause worth comparing.
    if (c.presentedAny) {
        EXPECT_EQ(result.listing.cause, c.cause);
    }

    // The store is asked only when the saved login's turn comes, once, for
    // the machine as given.
    const bool savedTurn =
        std::find(c.tried.begin(), c.tried.end(), CS::SavedLogin) != c.tried.end();
    // Covers both directions: one question when the saved login was tried, and none when a given
    // login, an earlier list or an earlier failure made it unnecessary.
    EXPECT_EQ(asked,
              savedTurn ? std::vector<std::u16string>{kServer} : std::vector<std::u16string>{});

    for (const ScriptedShareSource::Call& call : source->calls)
        EXPECT_EQ(call.server, kServer);
    EXPECT_FALSE(source->limitReached);
    // What the source handed out has to be given back correctly, also in the rows that stop in the
    // middle of a list.
    EXPECT_EQ(source->outstanding(), 0u);
    EXPECT_EQ(source->badFrees, 0);
}

// GoogleTest accepts only letters, digits and underscores in a test name, so the description is
// converted. Different descriptions could then look alike, and the index at the end keeps the
// names unique.
INSTANTIATE_TEST_SUITE_P(Cases, CredentialEnumeration, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold.
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum((unsigned char)*p) ? *p : '_';
                             return name + "_" + std::to_string(info.index);
                         });

// What OutcomeOf makes of each way a listing ends: only the machine's
// refusals of the caller let the next source be tried.
TEST(CredentialOutcome, RefusedOnlyWhenTheMachineRefusedTheCaller)
{
    // Each cause is tested without touching the listing's record count, so the outcome depends on
    // the cause alone; the next test varies the records as well.
    const struct {
        ShareCause cause;
        AttemptOutcome outcome;
    } cases[] = {
        {ShareCause::None, AttemptOutcome::Listed},
        {ShareCause::AccessDenied, AttemptOutcome::Refused},
        {ShareCause::LogonFailure, AttemptOutcome::Refused},
        {ShareCause::LoginRequired, AttemptOutcome::Refused},
        {ShareCause::NtlmRefused, AttemptOutcome::Refused},
        {ShareCause::NameNotFound, AttemptOutcome::Failed},
        {ShareCause::ConnectionRefused, AttemptOutcome::Failed},
        {ShareCause::NoRoute, AttemptOutcome::Failed},
        {ShareCause::NoAnswer, AttemptOutcome::Failed},
        {ShareCause::ConnectionCut, AttemptOutcome::Failed},
        {ShareCause::ClientNotStarted, AttemptOutcome::Failed},
        {ShareCause::TooManyShares, AttemptOutcome::Failed},
        {ShareCause::ClientFailed, AttemptOutcome::Failed},
        {ShareCause::ClientExited, AttemptOutcome::Failed},
        {ShareCause::Smb1Only, AttemptOutcome::Failed},
        {ShareCause::PortNotSupported, AttemptOutcome::Failed},
        {ShareCause::Unknown, AttemptOutcome::Failed},
    };
    for (const auto& c : cases) {
        ShareListing listing;
        listing.cause = c.cause;
        // A scoped enumeration does not convert to a number by itself, so the message casts it.
        EXPECT_EQ(OutcomeOf(listing), c.outcome) << "cause " << static_cast<int>(c.cause);
    }
}

// The next source is tried exactly after a refusal of the caller: a
// refusal that came after records ends the enumeration like any failure.
TEST(CredentialOutcome, RefusedExactlyWhenTheMachineRefusedBeforeARecord)
{
    for (const RefusalCase& c : RefusalCases()) {
        ShareListing listing;
        listing.cause = c.cause;
        listing.records = c.records;
        // Success is decided first. For the rest the table's own `refused` flag sets the
        // expectation, so an access denial that followed delivered records counts as Failed and no
        // further source is tried.
        const AttemptOutcome want = c.cause == ShareCause::None ? AttemptOutcome::Listed
                                    : c.refused                 ? AttemptOutcome::Refused
                                                                : AttemptOutcome::Failed;
        EXPECT_EQ(OutcomeOf(listing), want) << c.Name();
    }
}

}  // namespace
