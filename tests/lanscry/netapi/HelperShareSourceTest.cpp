// SPDX-License-Identifier: GPL-3.0-or-later
// HelperShareSource with real processes: a fake helper
// (FakeListingHelper.cpp) that answers, crashes, hangs, exits or floods as
// its environment says, and what the enumeration makes of it: the records
// that arrived, the cause and its detail, the request the helper read, the
// one fall-back to level 1, and no helper process left behind.
#include "netapi/HelperShareSource.h"
#include "shares/EnumerateShares.h"
#include "testsupport/AnonymousCases.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSilenceMs = 500;
// Far above any case's time (a second or two at most), so that only a wait
// that never ends reaches it.
constexpr auto kCaseBound = std::chrono::seconds(60);

struct Outcome {
    ShareListing listing;
    std::vector<std::unique_ptr<ShareItem>> items;
    double seconds = 0;
};

// Sets the fake's environment variables for one case and unsets them after.
class FakeEnv {
public:
    FakeEnv(const char* mode, const char* level1 = nullptr)
    {
        setenv("LANSCRY_FAKE_HELPER", mode, 1);
        if (level1)
            setenv("LANSCRY_FAKE_HELPER_LEVEL1", level1, 1);
        else
            unsetenv("LANSCRY_FAKE_HELPER_LEVEL1");
        char path[] = "/tmp/lanscry-fake-log-XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0)
            close(fd);
        m_log = path;
        setenv("LANSCRY_FAKE_LOG", m_log.c_str(), 1);
    }
    ~FakeEnv()
    {
        unsetenv("LANSCRY_FAKE_HELPER");
        unsetenv("LANSCRY_FAKE_HELPER_LEVEL1");
        unsetenv("LANSCRY_FAKE_LOG");
        std::remove(m_log.c_str());
    }
    FakeEnv(const FakeEnv&) = delete;
    FakeEnv& operator=(const FakeEnv&) = delete;

    // The levels of the requests the fake read, in order.
    std::vector<unsigned> Levels() const
    {
        std::vector<unsigned> levels;
        std::ifstream in(m_log);
        int pid = 0;
        unsigned level = 0;
        while (in >> pid >> level)
            levels.push_back(level);
        return levels;
    }

private:
    std::string m_log;
};

// Runs `enumerate` on a thread of its own and fails the whole test program
// when it has not returned within kCaseBound: a wait that never ends must
// not hang the suite.
template <class F> auto Bounded(F enumerate)
{
    auto done = std::async(std::launch::async, std::move(enumerate));
    if (done.wait_for(kCaseBound) != std::future_status::ready) {
        std::fprintf(stderr, "the enumeration did not return within %lld s\n",
                     (long long)kCaseBound.count());
        std::_Exit(1);
    }
    return done.get();
}

Outcome Enumerate(HelperShareSource& source, ShareLevels levels = ShareLevels::Level2,
                  const std::u16string& server = u"fileserver")
{
    return Bounded([&] {
        Outcome out;
        const auto start = std::chrono::steady_clock::now();
        out.listing = EnumerateShares(
            source, server,
            [&](std::unique_ptr<ShareItem> item) { out.items.push_back(std::move(item)); },
            kShareRecordLimit, levels);
        out.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return out;
    });
}

std::unique_ptr<HelperShareSource> FakeSource()
{
    auto source = std::make_unique<HelperShareSource>(FAKE_LISTING_HELPER);
    source->SetSilenceLimit(kSilenceMs);
    return source;
}

std::string TextOf(const char* text)
{
    return text ? std::string(text) : std::string("(null)");
}

// No child of this process is left, running or unreaped.
void ExpectNoChildLeft()
{
    int status = 0;
    errno = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    const int error = errno;
    EXPECT_EQ(pid, -1) << "a child process is left (pid " << pid << ")";
    EXPECT_EQ(error, ECHILD);
}

}  // namespace

TEST(HelperShareSource, CausesOfEveryWayTheHelperEnds)
{
    const std::string silence = "no answer from the listing helper for 500 ms";
    const struct {
        const char* mode;
        std::size_t records;
        ShareCause cause;
        std::string detail;  // a part of the detail; empty: the detail is empty
    } cases[] = {
        {"records:3", 3, ShareCause::None, ""},
        {"records:0", 0, ShareCause::None, ""},
        {"crash:2", 2, ShareCause::ClientFailed, "signal 11"},
        {"crash:0", 0, ShareCause::ClientFailed, "signal 11"},
        {"hang:1", 1, ShareCause::ClientFailed, silence},
        {"hang:0", 0, ShareCause::ClientFailed, silence},
        {"garbage", 0, ShareCause::ClientFailed, "the listing helper's answer was not understood"},
        {"exit:1", 1, ShareCause::ClientExited,
         "Could not determine network interfaces, exiting; exit status 1"},
        {"quit:2", 2, ShareCause::ClientExited,
         "the listing helper ended without an answer (exit status 3)"},
        {"close-hang:1", 1, ShareCause::ClientFailed, silence},
        // A helper that has given its whole answer and does not end is
        // ended; the answer stands.
        {"end-hang:2", 2, ShareCause::None, ""},
        {"exit-hang", 0, ShareCause::ClientExited, "Could not determine network interfaces"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        FakeEnv env(c.mode);
        const auto source = FakeSource();
        const Outcome out = Enumerate(*source);
        EXPECT_EQ(out.listing.records, c.records);
        ASSERT_EQ(out.items.size(), c.records);
        for (std::size_t i = 0; i < c.records; ++i)
            EXPECT_EQ(out.items[i]->shareName, u"share" + std::u16string(1, char16_t('0' + i)));
        EXPECT_EQ(out.listing.cause, c.cause) << out.listing.detail;
        if (c.detail.empty())
            EXPECT_EQ(out.listing.detail, "");
        else
            EXPECT_NE(out.listing.detail.find(c.detail), std::string::npos) << out.listing.detail;
        EXPECT_EQ(env.Levels(), std::vector<unsigned>{2});
        ExpectNoChildLeft();
        // The cases that wait for silence wait the short limit, not the
        // source's own 30 s.
        EXPECT_LT(out.seconds, 10.0);
    }
}

TEST(HelperShareSource, RecordsArriveWhole)
{
    FakeEnv env("records:2");
    const auto source = FakeSource();
    const Outcome out = Enumerate(*source);
    ASSERT_EQ(out.items.size(), 2u);
    const ShareItem& second = *out.items[1];
    EXPECT_EQ(second.shareName, u"share1");
    EXPECT_EQ(second.shareType, 1u);
    EXPECT_EQ(second.shareComment, u"comment 1");
    EXPECT_EQ(second.currentUses, 1u);
    EXPECT_EQ(second.sharePath, u"C:\\share1");
    EXPECT_EQ(second.level, 2u);
    EXPECT_TRUE(out.listing.Whole());
    EXPECT_EQ(source->LastCall().reason, "fake");
}

TEST(HelperShareSource, BoundsEndTheListingWithTheRecordsBeforeThem)
{
    const struct {
        const char* mode;
        std::size_t maxRecords, maxBytes;
        std::size_t records;
    } cases[] = {
        {"records:8", 5, ListingFrameReader::kMaxBytes, 5},
        {"records:5", 5, ListingFrameReader::kMaxBytes, 5},  // the bound itself is no failure
        // Records of about 5,000 bytes under a bound of 12,000 bytes.
        {"records:3:5000", 100, 12000, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        FakeEnv env(c.mode);
        const auto source = FakeSource();
        source->SetBounds(c.maxRecords, c.maxBytes);
        const Outcome out = Enumerate(*source);
        EXPECT_EQ(out.listing.records, c.records);
        EXPECT_EQ(out.items.size(), c.records);
        const bool bounded = std::string(c.mode) != "records:5";
        EXPECT_EQ(out.listing.cause, bounded ? ShareCause::TooManyShares : ShareCause::None);
        ExpectNoChildLeft();
    }
}

TEST(HelperShareSource, TheHelperReadsTheRequestFromThePipe)
{
    const struct {
        const char* what;
        std::optional<Login> login;
        std::uint32_t credentials;  // ListingRequest::Credentials
        std::string remark, password;
    } cases[] = {
        {"own choice", std::nullopt, 0, "user= domain= kerberos=1 limit=1000000", ""},
        {"anonymous", Login{}, 1, "user= domain= kerberos=1 limit=1000000", ""},
        {"a login", Login{"alice", "WORKGROUP", SecretText("Pässwort 42"), KerberosUse::Off}, 2,
         "user=alice domain=WORKGROUP kerberos=0 limit=1000000", "Pässwort 42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const ShareLevels levels : {ShareLevels::Level2, ShareLevels::Level1}) {
            const std::uint32_t level = levels == ShareLevels::Level1 ? 1 : 2;
            SCOPED_TRACE(level);
            FakeEnv env("echo");
            const auto source = FakeSource();
            source->PresentLogin(c.login);
            std::vector<ShareInfo2> infos;
            std::vector<std::string> texts;
            const ShareListing listing = Bounded([&] {
                source->SelectLevel(level);
                return EnumerateShareInfos(*source, u"сервер.example", [&](const ShareInfo2& info) {
                    infos.push_back(info);
                    texts = {TextOf(info.netname), TextOf(info.remark), TextOf(info.path)};
                });
            });
            EXPECT_TRUE(listing.Whole()) << listing.detail;
            ASSERT_EQ(infos.size(), 1u);
            EXPECT_EQ(texts[0], "сервер.example");
            EXPECT_EQ(infos[0].type, level);
            EXPECT_EQ(infos[0].currentUses, c.credentials);
            EXPECT_EQ(texts[1], c.remark);
            // The password came on the pipe and nowhere the system shows.
            EXPECT_EQ(texts[2], "password=" + c.password + " in-cmdline=0 in-environ=0");
            ExpectNoChildLeft();
        }
    }
}

// The request asks the helper for anonymous credentials exactly for the
// anonymous login, and carries every other login with its password.
TEST(HelperShareSource, AnonymousExactlyForTheAnonymousLogin)
{
    for (const AnonymousCase& c : kAnonymousCases) {
        SCOPED_TRACE(c.what);
        FakeEnv env("echo");
        const auto source = FakeSource();
        source->PresentLogin(c.MakeLogin());
        std::vector<ShareInfo2> infos;
        std::string path;
        const ShareListing listing = Bounded([&] {
            return EnumerateShareInfos(*source, u"filer", [&](const ShareInfo2& info) {
                infos.push_back(info);
                path = TextOf(info.path);
            });
        });
        EXPECT_TRUE(listing.Whole()) << listing.detail;
        ASSERT_EQ(infos.size(), 1u);
        // ListingRequest::Credentials: 1 anonymous, 2 a login.
        EXPECT_EQ(infos[0].currentUses, c.anonymous ? 1u : 2u);
        EXPECT_EQ(path, std::string("password=") + (c.anonymous ? "" : c.password) +
                            " in-cmdline=0 in-environ=0");
        ExpectNoChildLeft();
    }
}

TEST(HelperShareSource, AutoGoesOnAtLevel1OnceAfterTheHelperFailsAtLevel2)
{
    const struct {
        const char* level2;
        const char* level1;
        std::vector<unsigned> levels;  // of the requests the fake read
        std::size_t records;
        ShareCause cause;
        std::uint32_t level;
        ShareCause levelOneBecause;
    } cases[] = {
        {"crash:0", "records:2", {2, 1}, 2, ShareCause::None, 1, ShareCause::ClientFailed},
        {"hang:0", "records:1", {2, 1}, 1, ShareCause::None, 1, ShareCause::ClientFailed},
        {"refuse", "records:3", {2, 1}, 3, ShareCause::None, 1, ShareCause::AccessDenied},
        // Level 1 fails too: no third helper.
        {"crash:0", "crash:0", {2, 1}, 0, ShareCause::ClientFailed, 1, ShareCause::ClientFailed},
        // Records arrived at level 2: they stand, no fall-back.
        {"crash:1", "records:2", {2}, 1, ShareCause::ClientFailed, 2, ShareCause::None},
        // A helper that ended its process is no client failure.
        {"exit:0", "records:2", {2}, 0, ShareCause::ClientExited, 2, ShareCause::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.level2) + " then " + c.level1);
        FakeEnv env(c.level2, c.level1);
        const auto source = FakeSource();
        const Outcome out = Enumerate(*source, ShareLevels::Auto);
        EXPECT_EQ(env.Levels(), c.levels);
        EXPECT_EQ(out.listing.records, c.records);
        EXPECT_EQ(out.listing.cause, c.cause) << out.listing.detail;
        EXPECT_EQ(out.listing.level, c.level);
        EXPECT_EQ(out.listing.levelOneBecause, c.levelOneBecause);
        for (const auto& item : out.items) {
            EXPECT_EQ(item->level, c.level);
            EXPECT_EQ(item->sharePath.empty(), c.level == 1);
        }
        ExpectNoChildLeft();
    }
}

TEST(HelperShareSource, AHelperThatCannotStartIsNamed)
{
    // A file without any execute bit, which root cannot run either.
    char notExecutable[] = "/tmp/lanscry-not-a-helper-XXXXXX";
    const int fd = mkstemp(notExecutable);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "#!/bin/sh\n", 10), 10);
    close(fd);
    const struct {
        std::string path;
        std::string detail;
    } cases[] = {
        {"/nonexistent/libexec/lanscry-enumerate",
         "the listing helper /nonexistent/libexec/lanscry-enumerate did not start: No such file "
         "or directory"},
        {notExecutable,
         "the listing helper " + std::string(notExecutable) + " did not start: Permission denied"},
    };
    for (const auto& c : cases) {
        for (const bool prestarted : {false, true}) {
            SCOPED_TRACE(c.path + (prestarted ? ", prestarted" : ""));
            HelperShareSource source(c.path);
            if (prestarted)
                source.Prestart();
            const Outcome out = Enumerate(source, ShareLevels::Level2);
            EXPECT_EQ(out.listing.records, 0u);
            EXPECT_EQ(out.listing.cause, ShareCause::ClientFailed);
            EXPECT_EQ(out.listing.detail, c.detail);
            ExpectNoChildLeft();
        }
    }
    unlink(notExecutable);
}

// Prestart: the helper it starts takes the next request, with the login
// presented after it, and is the only helper of that listing; one that no
// listing takes ends with the source. Every helper is gone while the
// source still lives, once its listing is over.
TEST(HelperShareSource, APrestartedHelperTakesTheNextRequest)
{
    const Login alice{"alice", "WORKGROUP", SecretText("pw 1"), KerberosUse::Off};
    const struct {
        const char* what;
        int prestarts;
        int listings;
    } cases[] = {
        {"prestarted, then listed", 1, 1},        {"prestarted twice, then listed", 2, 1},
        {"prestarted, then listed twice", 1, 2},  {"prestarted, never listed", 1, 0},
        {"prestarted twice, never listed", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeEnv env("echo");
        {
            const auto source = FakeSource();
            for (int i = 0; i < c.prestarts; ++i)
                source->Prestart();
            source->PresentLogin(alice);
            for (int i = 0; i < c.listings; ++i) {
                std::string path;
                const ShareListing listing = Bounded([&] {
                    return EnumerateShareInfos(*source, u"filer", [&](const ShareInfo2& info) {
                        path = TextOf(info.path);
                    });
                });
                EXPECT_TRUE(listing.Whole()) << listing.detail;
                EXPECT_EQ(path, "password=pw 1 in-cmdline=0 in-environ=0");
                ExpectNoChildLeft();
            }
        }
        ExpectNoChildLeft();
        EXPECT_EQ(env.Levels().size(), std::size_t(c.listings));
    }
}
