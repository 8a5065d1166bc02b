// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The share source that lists in a helper process. Each enumeration starts
// the listing helper (lanscry-enumerate, a program of ours linked to the
// client library), sends it the machine, the level and the login on a
// socket, and reads its records back as frames (ListingFrames.h) within the
// reader's bounds. Whatever the client library does on a machine's answer,
// crash, hang or end its process, happens in the helper: the helper is
// ended and the enumeration gets a cause for it. The client library is
// never loaded into this process, so sources on other threads may list at
// the same time.

#include "shares/ListingFrames.h"
#include "shares/Login.h"
#include "shares/ShareCallStatus.h"
#include "shares/ShareSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Waits until `fd` can be read or `timeoutMs` has passed; true when it can
// be read (or poll failed, so that read() tells).
using ReadableWaiter = std::function<bool(int fd, int timeoutMs)>;

// ReadableWaiter on poll(): blocks the calling thread.
bool PollReadable(int fd, int timeoutMs);

// The folder of the running program's file (/proc/self/exe), or "." when
// it cannot be read.
std::string RunningProgramFolder();

// The helper beside the running program: <its folder>/../libexec/lanscry/
// lanscry-enumerate, in the build tree and where the programs are installed.
std::string DefaultListingHelperPath();

// The platform's ERROR_INTERNAL_ERROR: the status of a listing whose helper
// failed.
inline constexpr std::uint32_t kErrorHelperFailed = 1359;

class HelperShareSource final : public ShareSource {
public:
    // A helper that sends nothing for this long is ended. The client
    // library's time-out is 20 s a step, and a machine that stalls in the
    // middle of its answer takes it 31 s to give up (measured): only a
    // hang reaches this limit.
    static constexpr int kSilenceLimitMs = 60000;

    explicit HelperShareSource(std::string helperPath = DefaultListingHelperPath(),
                               ReadableWaiter wait = PollReadable);
    ~HelperShareSource() override;
    HelperShareSource(const HelperShareSource&) = delete;
    HelperShareSource& operator=(const HelperShareSource&) = delete;

    // Every later enumeration presents `login` (anonymous credentials for an
    // anonymous login, IsAnonymous) in place of the helper's own choice, a Kerberos ticket if
    // there is one; nullopt goes back to that choice. The copy is wiped when
    // replaced or ended.
    void PresentLogin(std::optional<Login> login) override;
    // Levels 1 and 2.
    bool SelectLevel(std::uint32_t level) override;
    // The helper looks the name up, so a slow lookup never holds this process.
    void SetFallbackAddress(std::string address) override { m_fallback = std::move(address); }

    // Starts the helper of the next enumeration now, so that its start (it
    // loads the client library) runs while the caller still prepares that
    // enumeration, looking up a saved login say. The next call with resume
    // handle 0 sends its request to this helper; the destructor ends one
    // that no call took. Nothing when one is waiting already. A helper that
    // cannot start is reported by that next call, as without this.
    void Prestart();

    // A call with resume handle 0 runs the helper for the whole enumeration
    // and hands out every record it sent as one batch: status 0 for a whole
    // list, 234 when a failure or a bound followed the records; the next
    // call then answers the failure.
    std::uint32_t NetShareEnum(const std::u16string& server, const ShareInfo2** buffer,
                               std::uint32_t* entriesRead, std::uint32_t* totalEntries,
                               std::uint32_t* resumeHandle) override;
    // Drops the records of the batch handed out; any other pointer is
    // ignored.
    void NetApiBufferFree(const ShareInfo2* buffer) override;
    bool HostName(std::string& name) override;
    ShareFailure LastFailure() const override { return m_failure; }

    const ShareCallStatus& LastCall() const { return m_last; }

    // For tests: a shorter silence limit, other bounds.
    void SetSilenceLimit(int ms) { m_silenceLimitMs = ms; }
    void SetBounds(std::size_t maxRecords, std::size_t maxBytes);

private:
    // The request for an enumeration of `server` with the login, level,
    // bounds and fallback address in force.
    ListingRequest RequestFor(const std::u16string& server) const;
    // Runs the helper for `server`; fills m_records, m_last and m_failure.
    void RunHelper(const std::u16string& server);
    // The steps of RunHelper: a fresh call status; the request's frame (the
    // caller wipes it); an end frame taken into the call status.
    void BeginCall();
    std::string RequestFrame(const std::u16string& server);
    void TakeEnd(const ListingEnd& end);
    void Failed(ShareCause cause, std::string detail);
    void ClearRecords();

    std::string m_helperPath;
    ReadableWaiter m_wait;
    std::optional<Login> m_presentLogin;
    std::uint32_t m_level = 2;
    std::string m_fallback;
    int m_silenceLimitMs = kSilenceLimitMs;
    std::size_t m_maxRecords = ListingFrameReader::kMaxRecords;
    std::size_t m_maxBytes = ListingFrameReader::kMaxBytes;

    // The helper that Prestart started, until a call takes it.
    struct Waiting;
    std::unique_ptr<Waiting> m_waiting;

    std::vector<ListingRecord> m_records;
    std::unique_ptr<ShareInfo2[]> m_infos;
    bool m_handedOut = false;
    // The status the call after the records answers: 0 when the list was
    // whole, else the failure.
    std::uint32_t m_finalStatus = 0;
    ShareFailure m_failure;
    ShareFailure m_finalFailure;
    ShareCallStatus m_last;
};
