// SPDX-License-Identifier: GPL-3.0-or-later
// Why an enumeration ended: the cause read from libnetapi's output (lines
// captured from Samba 4.17 against the smbd fixture, the TCP fault relay and
// private network namespaces), how EnumerateShares reports it beside the
// records, the bound on records, and the line the dialog shows.
#include "testsupport/ScriptedShareSource.h"

#include "shares/EnumerateShares.h"
#include "shares/ShareCause.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The listing cases compare counts, causes and texts, so a record needs only a name to tell it
// apart; its other fields stay empty or zero.
ScriptedRecord Disk(const std::string& name)
{
    return ScriptedRecord{name, STYPE_DISKTREE, "", 0, ""};
}

// Streamed after a failed comparison, so that the message gives the actual cause in words.
const char* CauseName(ShareCause cause)
{
    return ShareCausePhrase(cause);
}

}  // namespace

// Each case feeds one status and one log to ShareFailureFromLog. A recognised NT status in the log
// decides the cause, even after an unrecognised one. With an empty log the numeric status decides:
// 64 gives ConnectionCut, 121 NoAnswer, 5 AccessDenied, while 1003 says too little and gives
// Unknown.
TEST(ShareCause, FromTheLinesLibnetapiWritesForEachFailure)
{
    struct Case {
        const char* how;  // how the line was produced
        std::uint32_t status;
        const char* log;
        ShareCause cause;
        // The status name the log yields, empty when it names none. An unrecognised name is still
        // reported although the cause stays Unknown. Names are matched as whole words: in the
        // "longer word" case the first is passed over for its leading X, and the second is kept
        // with its trailing X.
        const char* ntStatus;
        // True for the do_connect lines, where no connection came about. NT_STATUS_UNSUCCESSFUL
        // means NameNotFound only on such a line; after "tree connect failed" the same status is
        // Unknown.
        bool atConnect;
    };
    const Case cases[] = {
        {"anonymous, restrict anonymous = 2", 1003,
         "tree connect failed: NT_STATUS_ACCESS_DENIED\n", ShareCause::AccessDenied,
         "NT_STATUS_ACCESS_DENIED", false},
        {"wrong password, and an unknown user", 1003,
         "session setup failed: NT_STATUS_LOGON_FAILURE\n", ShareCause::LogonFailure,
         "NT_STATUS_LOGON_FAILURE", false},
        {"a ticket the server does not take (a PAC to a standalone smbd)", 1003,
         "session setup failed: NT_STATUS_BAD_TOKEN_TYPE\n", ShareCause::LogonFailure,
         "NT_STATUS_BAD_TOKEN_TYPE", false},
        {"a Kerberos cache without tickets", 1003,
         "Kerberos auth with 'user@EXAMPLE.TEST' (WORKGROUP\\) to access '127.0.0.1' not "
         "possible\nsession setup failed: NT_STATUS_ACCESS_DENIED\n",
         ShareCause::LogonFailure, "NT_STATUS_ACCESS_DENIED", false},
        {"nothing listens on 127.0.0.2", 1003,
         "do_connect: Connection to 127.0.0.2 failed (Error NT_STATUS_CONNECTION_REFUSED)\n",
         ShareCause::ConnectionRefused, "NT_STATUS_CONNECTION_REFUSED", true},
        {"a namespace without a route to 10.9.8.7", 1003,
         "do_connect: Connection to 10.9.8.7 failed (Error NT_STATUS_NETWORK_UNREACHABLE)\n",
         ShareCause::NoRoute, "NT_STATUS_NETWORK_UNREACHABLE", true},
        {"an unreachable route", 1003,
         "do_connect: Connection to 10.6.0.1 failed (Error NT_STATUS_HOST_UNREACHABLE)\n",
         ShareCause::NoRoute, "NT_STATUS_HOST_UNREACHABLE", true},
        {"nosuchhost.invalid", 1003,
         "do_connect: Connection to nosuchhost.invalid failed (Error NT_STATUS_UNSUCCESSFUL)\n",
         ShareCause::NameNotFound, "NT_STATUS_UNSUCCESSFUL", true},
        {"relay resets at once", 1003, "protocol negotiation failed: NT_STATUS_CONNECTION_RESET\n",
         ShareCause::ConnectionCut, "NT_STATUS_CONNECTION_RESET", false},
        {"relay resets after 300 bytes", 1003, "session setup failed: NT_STATUS_CONNECTION_RESET\n",
         ShareCause::ConnectionCut, "NT_STATUS_CONNECTION_RESET", false},
        {"relay resets after 1000 bytes", 2152,
         "cli_rpc_pipe_open_noauth: rpc_pipe_bind for pipe srvsvc failed with error "
         "NT_STATUS_CONNECTION_DISCONNECTED\n",
         ShareCause::ConnectionCut, "NT_STATUS_CONNECTION_DISCONNECTED", false},
        {"relay resets in the share records", 64, "", ShareCause::ConnectionCut, "", false},
        {"relay stalls at once", 1003, "protocol negotiation failed: NT_STATUS_IO_TIMEOUT\n",
         ShareCause::NoAnswer, "NT_STATUS_IO_TIMEOUT", false},
        {"relay stalls after 300 bytes", 1003, "session setup failed: NT_STATUS_IO_TIMEOUT\n",
         ShareCause::NoAnswer, "NT_STATUS_IO_TIMEOUT", false},
        {"relay stalls in the share records", 121,
         "tstream_smbXcli_np_destructor: cli_close failed on pipe srvsvc. Error was "
         "NT_STATUS_IO_TIMEOUT\n",
         ShareCause::NoAnswer, "NT_STATUS_IO_TIMEOUT", false},
        // Not captured: the rules around them.
        {"nothing written", 1003, "", ShareCause::Unknown, "", false},
        {"an unknown status first, a known one later", 1003,
         "x: NT_STATUS_INVALID_PARAMETER\nsession setup failed: NT_STATUS_LOGON_FAILURE\n",
         ShareCause::LogonFailure, "NT_STATUS_LOGON_FAILURE", false},
        {"only an unknown status", 1003, "x: NT_STATUS_INVALID_PARAMETER\n", ShareCause::Unknown,
         "NT_STATUS_INVALID_PARAMETER", false},
        {"UNSUCCESSFUL away from the connection line", 1003,
         "tree connect failed: NT_STATUS_UNSUCCESSFUL\n", ShareCause::Unknown,
         "NT_STATUS_UNSUCCESSFUL", false},
        {"OK is no cause", 1003, "a: NT_STATUS_OK\ntree connect failed: NT_STATUS_ACCESS_DENIED",
         ShareCause::AccessDenied, "NT_STATUS_ACCESS_DENIED", false},
        {"part of a longer word", 1003, "XNT_STATUS_ACCESS_DENIED NT_STATUS_ACCESS_DENIEDX\n",
         ShareCause::Unknown, "NT_STATUS_ACCESS_DENIEDX", false},
        {"access denied by the call itself", 5, "", ShareCause::AccessDenied, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Without the third argument the call counts as one with a login: the Kerberos case, a
        // session setup refused with ACCESS_DENIED, expects LogonFailure and not LoginRequired.
        const ShareFailure f = ShareFailureFromLog(c.status, c.log);
        EXPECT_EQ(f.cause, c.cause) << CauseName(f.cause);
        EXPECT_EQ(f.ntStatus, c.ntStatus);
        EXPECT_EQ(f.atConnect, c.atConnect);
    }
}

// Lines captured against servers other than stock smbd: impacket's SMB
// server (stock, refusing level 2, SMB1 only) and smbd with NTLM disabled,
// SMB1 only, and encryption required.
TEST(ShareCause, FromWhatOtherServersAnswer)
{
    // Here the step that failed matters as much as the status. ACCESS_DENIED at tree connect is
    // AccessDenied, but at session setup it concerns the login. CONNECTION_DISCONNECTED during
    // protocol negotiation means Smb1Only, while CONNECTION_RESET at that same step remains
    // ConnectionCut.
    struct Case {
        const char* how;
        std::uint32_t status;
        const char* log;
        // Changes the reading of a session setup refused with ACCESS_DENIED: LoginRequired when
        // anonymous, LogonFailure with a login. LOGON_FAILURE gives LogonFailure either way.
        bool anonymous;
        ShareCause cause;
        // True only for status 5 with an empty log, where the enumeration call itself was refused.
        // Status 5 beside a failed session setup leaves it false, because the log then explains
        // the refusal.
        bool refusedByCall;
    };
    const Case cases[] = {
        {"level 2 refused by the call (impacket, as Windows to a non-administrator)", 5, "", true,
         ShareCause::AccessDenied, true},
        {"the same with a login", 5, "", false, ShareCause::AccessDenied, true},
        {"tree connect refused is the share, not the level", 1003,
         "tree connect failed: NT_STATUS_ACCESS_DENIED\n", true, ShareCause::AccessDenied, false},
        {"status 5 beside a refused session", 5, "session setup failed: NT_STATUS_ACCESS_DENIED\n",
         false, ShareCause::LogonFailure, false},
        {"ntlm auth = disabled, user and password", 1003,
         "session setup failed: NT_STATUS_NTLM_BLOCKED\n", false, ShareCause::NtlmRefused, false},
        {"smbd speaking SMB1 only", 1003,
         "protocol negotiation failed: NT_STATUS_CONNECTION_DISCONNECTED\n", true,
         ShareCause::Smb1Only, false},
        {"impacket speaking SMB1 only", 1003,
         "protocol negotiation failed: NT_STATUS_NOT_SUPPORTED\n", true, ShareCause::Smb1Only,
         false},
        {"a reset while negotiating is the network's", 1003,
         "protocol negotiation failed: NT_STATUS_CONNECTION_RESET\n", true,
         ShareCause::ConnectionCut, false},
        {"server smb encrypt = required, anonymous", 1003,
         "session setup failed: NT_STATUS_ACCESS_DENIED\n", true, ShareCause::LoginRequired, false},
        {"the same refusal of a login is a refused logon", 1003,
         "session setup failed: NT_STATUS_ACCESS_DENIED\n", false, ShareCause::LogonFailure, false},
        {"a wrong password, anonymous or not", 1003,
         "session setup failed: NT_STATUS_LOGON_FAILURE\n", true, ShareCause::LogonFailure, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const ShareFailure f = ShareFailureFromLog(c.status, c.log, c.anonymous);
        EXPECT_EQ(f.cause, c.cause) << CauseName(f.cause);
        EXPECT_EQ(f.refusedByCall, c.refusedByCall);
    }
}

TEST(ShareCause, EveryCauseHasItsOwnPhraseAndText)
{
    // Written out by hand, so a new enumerator is checked for a phrase and text of its own only
    // once it is added here.
    const ShareCause all[] = {
        ShareCause::None,
        ShareCause::NameNotFound,
        ShareCause::ConnectionRefused,
        ShareCause::NoRoute,
        ShareCause::NoAnswer,
        ShareCause::ConnectionCut,
        ShareCause::AccessDenied,
        ShareCause::LogonFailure,
        ShareCause::ClientNotStarted,
        ShareCause::TooManyShares,
        ShareCause::ClientFailed,
        ShareCause::ClientExited,
        ShareCause::Smb1Only,
        ShareCause::LoginRequired,
        ShareCause::NtlmRefused,
        ShareCause::PortNotSupported,
        ShareCause::Unknown,
    };
    std::vector<std::string> phrases;
    std::vector<std::u16string> texts;
    for (const ShareCause cause : all) {
        const std::string phrase = ShareCausePhrase(cause);
        // The phrase ends at the first ": " of lanscry-list's error line.
        EXPECT_EQ(phrase.find(':'), std::string::npos) << phrase;
        // Comparing each cause with those before it covers every pair once.
        for (const std::string& seen : phrases)
            EXPECT_NE(seen, phrase);
        for (const std::u16string& seen : texts)
            EXPECT_NE(seen, ShareCauseText(cause)) << phrase;
        // Stored only after both loops, or each cause would be found equal to itself.
        phrases.push_back(phrase);
        texts.push_back(ShareCauseText(cause));
    }
    // These checks pin the words a user needs in order to act on the message, and leave the rest
    // of the wording free.
    EXPECT_NE(ShareCauseText(ShareCause::ClientNotStarted).find(u"samba-common"),
              std::u16string::npos);
    // Pinned in full, since the listing tests expect the same words after "The list is incomplete:
    // ".
    EXPECT_EQ(ShareCauseText(ShareCause::TooManyShares), u"the server sent too many shares");
    // The setting that would let the client speak SMB1; nothing changes it.
    EXPECT_NE(ShareCauseText(ShareCause::Smb1Only).find(u"client min protocol"),
              std::u16string::npos);
    EXPECT_NE(ShareCauseText(ShareCause::LoginRequired).find(u"requires a login"),
              std::u16string::npos);
}

// Runs EnumerateShares against a scripted source and checks that records received before a failure
// still count. The text follows from both: a cause with no records begins "No shares:", a cause
// with some begins "The list is incomplete:", a whole empty list is "No shares", and a whole list
// with records has no text.
TEST(ShareListing, TheCauseTravelsBesideTheRecords)
{
    struct Case {
        const char* what;
        // The answers in the order they are given, one for each enumeration call. The number after
        // the records is the resume handle, which has to move on between batches.
        std::vector<ScriptedAnswer> script;
        // What the source reports when asked why it failed. With ShareCause::None it cannot tell,
        // and the listing falls back to Unknown with the numeric status in its text.
        ShareFailure failure;
        // The bound on records for this case, kept small so that a few records reach it.
        std::size_t limit;
        std::size_t records;
        ShareCause cause;
        // The calls expected, which shows that the enumeration stops as soon as its outcome is
        // settled.
        std::size_t calls;
        const char16_t* text;
    };
    const ShareFailure cut{ShareCause::ConnectionCut, "NT_STATUS_CONNECTION_RESET", false};
    const ShareFailure denied{ShareCause::AccessDenied, "NT_STATUS_ACCESS_DENIED", false};
    // With a bound of 3, two batches of two deliver three records and drop the fourth, giving
    // TooManyShares. A first batch of exactly three with more data pending gives the same cause
    // after one call. One record and then two with NERR_Success also reach 3, but the server is
    // done, so the list is whole. When the handle stays at 7, the second batch is still delivered,
    // then the listing ends with ERROR_MORE_DATA (234) as its status.
    const Case cases[] = {
        {"whole, in two batches",
         {{ERROR_MORE_DATA, {Disk("a"), Disk("b")}, 2}, {NERR_Success, {Disk("c")}, 0}},
         {},
         10,
         3,
         ShareCause::None,
         2,
         u""},
        {"whole and empty", {{NERR_Success, {}, 0}}, {}, 10, 0, ShareCause::None, 1, u"No shares"},
        {"refused at once",
         {{1003, {}, 0, false}},
         denied,
         10,
         0,
         ShareCause::AccessDenied,
         1,
         u"No shares: the machine refused to list its shares (access denied)."},
        {"cut after a batch of more data",
         {{ERROR_MORE_DATA, {Disk("a"), Disk("b")}, 2}, {64, {}, 0, false}},
         cut,
         10,
         2,
         ShareCause::ConnectionCut,
         2,
         u"The list is incomplete: the machine cut the connection."},
        {"a source that cannot tell",
         {{53, {}, 0, false}},
         {ShareCause::None, "", false},
         10,
         0,
         ShareCause::Unknown,
         1,
         u"No shares: the listing failed (status 53)."},
        {"the bound inside a batch",
         {{ERROR_MORE_DATA, {Disk("a"), Disk("b")}, 2}, {NERR_Success, {Disk("c"), Disk("d")}, 0}},
         {},
         3,
         3,
         ShareCause::TooManyShares,
         2,
         u"The list is incomplete: the server sent too many shares."},
        {"the bound at a batch's end with more data: no further call",
         {{ERROR_MORE_DATA, {Disk("a"), Disk("b"), Disk("c")}, 3}, {NERR_Success, {Disk("d")}, 0}},
         {},
         3,
         3,
         ShareCause::TooManyShares,
         1,
         u"The list is incomplete: the server sent too many shares."},
        {"exactly the bound, and the server is done",
         {{ERROR_MORE_DATA, {Disk("a")}, 1}, {NERR_Success, {Disk("b"), Disk("c")}, 0}},
         {},
         3,
         3,
         ShareCause::None,
         2,
         u""},
        {"more data without progress",
         {{ERROR_MORE_DATA, {Disk("a")}, 7}, {ERROR_MORE_DATA, {Disk("b")}, 7}},
         {},
         10,
         2,
         ShareCause::Unknown,
         2,
         u"The list is incomplete: the listing failed (status 234)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedShareSource source(c.script);
        source.failure = c.failure;
        // Counted in the callback, independently of listing.records, so that the two can be
        // checked against each other.
        std::size_t received = 0;
        const ShareListing listing = EnumerateShares(
            source, u"SERVER", [&](std::unique_ptr<ShareItem>) { ++received; }, c.limit);
        EXPECT_EQ(received, c.records);
        EXPECT_EQ(listing.records, c.records);
        EXPECT_EQ(listing.cause, c.cause) << CauseName(listing.cause);
        EXPECT_EQ(listing.Whole(), c.cause == ShareCause::None);
        // The status name is compared only where the source supplied a cause; the bound and a
        // stalled handle are found by the enumeration itself.
        if (c.cause != ShareCause::None && c.failure.cause != ShareCause::None) {
            EXPECT_EQ(listing.ntStatus, c.failure.ntStatus);
        }
        EXPECT_EQ(source.calls.size(), c.calls);
        // Every buffer handed out must have been freed, also when the listing ends early or with
        // an error.
        EXPECT_EQ(source.outstanding(), 0u);
        EXPECT_EQ(ShareListingText(listing), c.text);
    }
}

namespace {

// A server that never stops: every call answers "more data" with a batch of
// new records and a resume handle further on. It counts what it hands out.
class EndlessShareSource final : public ShareSource {
public:
    explicit EndlessShareSource(std::uint32_t batch) : m_batch(batch) {}

    // The buffer points into this object's own vectors, and the next call overwrites them, so a
    // caller must copy what it keeps before asking again. The handle is the index of the next
    // record: with batches of 7,000 it goes 0, 7,000, 14,000.
    std::uint32_t NetShareEnum(const std::u16string&, const ShareInfo2** buffer,
                               std::uint32_t* entriesRead, std::uint32_t* totalEntries,
                               std::uint32_t* resumeHandle) override
    {
        ++calls;
        // Both vectors get their full size before the loop. Growing m_names while filling it could
        // move the strings and leave the c_str() pointers in m_infos dangling.
        m_names.resize(m_batch);
        m_infos.resize(m_batch);
        for (std::uint32_t i = 0; i < m_batch; ++i) {
            char name[24];
            // Numbering from the resume handle keeps names distinct across batches and makes each
            // name tell its position. Even a ten-digit number needs only 16 bytes with its
            // terminator.
            std::snprintf(name, sizeof name, "share%08u", *resumeHandle + i);
            m_names[i] = name;
            m_infos[i] = ShareInfo2{m_names[i].c_str(), STYPE_DISKTREE, "", 0, ""};
        }
        *buffer = m_infos.data();
        *entriesRead = m_batch;
        *totalEntries = *resumeHandle + 2 * m_batch;
        *resumeHandle += m_batch;
        ++out;
        return ERROR_MORE_DATA;
    }
    // Nothing is released, since the vectors own the memory; the count returns to zero only if
    // each answer is freed once.
    void NetApiBufferFree(const ShareInfo2*) override { --out; }
    bool HostName(std::string&) override { return false; }

    int calls = 0;
    int out = 0;

private:
    std::uint32_t m_batch;
    std::vector<std::string> m_names;
    std::vector<ShareInfo2> m_infos;
};

// The process's peak resident set (VmHWM) in KiB.
long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    // Reads the first word of each line; if it is not the wanted key, the rest of the line is
    // skipped so that the next read starts at a key.
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    // Reached when the file cannot be opened or has no VmHWM line.
    return -1;
}

}  // namespace

// Passes no limit, so the default bound applies. Batches of 10,000 reach it exactly after 100
// calls; with 7,000, 142 calls give 994,000 records and the 143rd supplies the last 6,000, leaving
// 1,000 of its batch unused.
TEST(ShareListing, AnEndlessServerIsCutOffAtOneMillionRecords)
{
    // 7,000 does not divide the bound: the last batch is taken in part.
    for (const std::uint32_t batch : {10000u, 7000u}) {
        SCOPED_TRACE(batch);
        EndlessShareSource source(batch);
        // The items are kept until the pass ends, so that the measured peak includes a full list.
        std::vector<std::unique_ptr<ShareItem>> kept;
        const long before = PeakKiB();
        const ShareListing listing =
            EnumerateShares(source, u"ENDLESS", [&](std::unique_ptr<ShareItem> item) {
                kept.push_back(std::move(item));
            });
        const long after = PeakKiB();
        EXPECT_EQ(listing.records, kShareRecordLimit);
        EXPECT_EQ(kept.size(), kShareRecordLimit);
        EXPECT_EQ(listing.cause, ShareCause::TooManyShares);
        EXPECT_EQ(ShareListingText(listing),
                  u"The list is incomplete: the server sent too many shares.");
        // Division rounded up, to count the partly used last batch: (1,000,000 + 6,999) / 7,000 is
        // 143.
        EXPECT_EQ(source.calls, int((kShareRecordLimit + batch - 1) / batch));
        EXPECT_EQ(source.out, 0);
        // Numbering starts at zero, so the millionth record is 999999; another name here would
        // mean that records were skipped, repeated or taken past the bound.
        EXPECT_EQ(kept.back()->shareName, u"share00999999");
        // The peak only rises on the first pass; later passes reuse its memory.
        if (batch != 10000u)
            continue;
        // Printed for information and not checked, as memory use varies by system. The growth in
        // KiB is turned into bytes and spread over the records: 100,000 KiB over a million records
        // would be 102.4 bytes each.
        std::printf("[ measured ] %zu records kept (batches of %u): peak resident %ld KiB, "
                    "%ld KiB above the %ld KiB before, %.0f bytes a record\n",
                    kept.size(), batch, after, after - before, before,
                    (after - before) * 1024.0 / double(kept.size()));
    }
}
