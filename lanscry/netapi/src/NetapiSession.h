// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One libnetapi context with the credentials it presents and the record
// buffers it handed out, and the one guard over libnetapi's use in the
// process. Private to the libnetapi share source.

#include "netapi/NetapiShareSource.h"
#include "shares/Login.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

struct cli_credentials;
struct libnetapi_ctx;

// The platform's ERROR_BUSY and ERROR_NOT_ENOUGH_MEMORY.
inline constexpr std::uint32_t kNetapiErrorBusy = 170;
inline constexpr std::uint32_t kNetapiErrorNotEnoughMemory = 8;

// Who may use libnetapi. It has one context per process (libnetapi_init
// hands every caller the same one and libnetapi_free ends it for all) and
// crashes when two threads call it: calls come from the thread that called
// first, for the life of the process, and the context belongs to one
// session at a time. A refused call fails with ERROR_BUSY (170).
class NetapiGuard {
public:
    // True on the thread that asked first, false on every other one.
    static bool OnLibnetapiThread();
    // Takes the context for `session`; false while another session has it.
    static bool Claim(const void* session);
    static void Release(const void* session);
};

// Where libnetapi's own output goes while one of its calls runs. It prints
// the stage and NT status of a failed connection on stdout ("tree connect
// failed: NT_STATUS_ACCESS_DENIED", at any debug level) and, at debug level
// 1, its log on stderr ("do_connect: Connection to HOST failed (Error
// NT_STATUS_CONNECTION_REFUSED)"): libnetapi_set_logfile names a file but
// never opens it (Samba 4.17), so the log stays on file descriptor 2. While
// an object lives, descriptors 1 and 2 point at a memfd private to the
// process (/dev/null where none can be made), so nothing reaches the user's
// terminal; single-threaded use (NetapiGuard) makes the swap safe.
class LibnetapiOutput {
public:
    LibnetapiOutput();
    ~LibnetapiOutput();
    LibnetapiOutput(const LibnetapiOutput&) = delete;
    LibnetapiOutput& operator=(const LibnetapiOutput&) = delete;

    // Drops what was written so far.
    static void Clear();
    // What was written since the last Clear, at most kMaxBytes.
    static std::string Text();
    // The memfd as a path ("/proc/self/fd/N"), for libnetapi_set_logfile; the
    // descriptor stays open for the life of the process, so the path never
    // names another file. Empty without a memfd.
    static const std::string& Path();

    static constexpr std::size_t kMaxBytes = 65536;

private:
    int m_savedOut = -1;
    int m_savedErr = -1;
};

// What a session is asked to present to the server. A session presents it
// for all its calls: Kerberos, once switched on, cannot be switched off in
// a context, so other credentials need another session. A further kind of
// credentials adds its fields here and its maker to
// NetapiSession::MakeCredentials.
struct SessionCredentials {
    ShareCredentials kind = ShareCredentials::Anonymous;
    // For ShareCredentials::Password: the user, domain and password, and its
    // own Kerberos use (the credential cache is not read for it); never the
    // anonymous login (IsAnonymous), which is ShareCredentials::Anonymous. Never
    // logged; the password is wiped when the session ends.
    Login login;

    friend bool operator==(const SessionCredentials& a, const SessionCredentials& b)
    {
        return a.kind == b.kind && (a.kind != ShareCredentials::Password || a.login == b.login);
    }
};

// The answer of one NetShareEnum call: the status, libnetapi's buffer of
// SHARE_INFO_2 or SHARE_INFO_1 records (or null) and their level, the counts (read is 0 without a
// buffer), the resume handle, and what libnetapi wrote during the call (empty unless a
// LibnetapiOutput was capturing).
struct NetapiAnswer {
    std::uint32_t status = 0;
    std::uint32_t level = 2;
    void* raw = nullptr;
    std::uint32_t read = 0;
    std::uint32_t total = 0;
    std::uint32_t resume = 0;
    std::string log;
};

// A libnetapi context opened for an enumeration: from the call with resume
// handle 0 to the last batch, and kept until the next enumeration starts,
// other credentials are wanted, a call fails or the source ends.
// Destroying it releases the buffers still out, frees the context and the
// credentials, and gives the context back to NetapiGuard.
class NetapiSession {
public:
    // Takes the context, initialises it and makes the credentials. Null on
    // failure, with its status and reason in `failure` (and, where the
    // credentials could not be made, the anonymous ones that were tried);
    // nothing is left held then.
    static std::unique_ptr<NetapiSession> Open(const SessionCredentials& wanted,
                                               ShareCallStatus& failure);
    ~NetapiSession();
    NetapiSession(const NetapiSession&) = delete;
    NetapiSession& operator=(const NetapiSession&) = delete;

    const SessionCredentials& Wanted() const { return m_wanted; }
    // What the calls present: Anonymous where a wanted Kerberos cache could
    // not be read.
    ShareCredentials Presented() const { return m_presented; }

    // Hands the credentials to the context. Needed before every call:
    // without them libnetapi asks for a password on the terminal and waits.
    void ApplyCredentials();
    // One NetShareEnum call at `level` (1 or 2) for `server` (null: the
    // local computer) from `resumeHandle`.
    NetapiAnswer Call(const std::optional<std::string>& server, std::uint32_t level,
                      std::uint32_t resumeHandle);
    // libnetapi's text for a failed call's status.
    std::string ErrorText(std::uint32_t status);
    // Releases the buffer of a failed answer, if it came with one.
    void Discard(const NetapiAnswer& answer);
    // Copies the record pointers of a successful answer into a batch that
    // this session keeps until Release; returns the batch's records.
    const ShareInfo2* CopyRecords(const NetapiAnswer& answer);
    // Releases a batch that CopyRecords returned; false for any other pointer.
    bool Release(const ShareInfo2* records);
    bool HoldsBatches() const { return !m_batches.empty(); }

private:
    struct Batch {
        void* raw = nullptr;  // libnetapi's SHARE_INFO_2 or SHARE_INFO_1 array
        std::unique_ptr<ShareInfo2[]> infos;
    };

    explicit NetapiSession(const SessionCredentials& wanted) : m_wanted(wanted) {}
    bool InitContext(ShareCallStatus& failure);
    bool MakeCredentials(ShareCallStatus& failure);
    // Fills `failure` for credentials that could not be made; gives false.
    bool CredentialsFailed(ShareCallStatus& failure) const;

    SessionCredentials m_wanted;
    ShareCredentials m_presented = ShareCredentials::Anonymous;
    bool m_claimed = false;
    libnetapi_ctx* m_ctx = nullptr;
    cli_credentials* m_creds = nullptr;
    // Buffers that libnetapi handed out live in its context.
    std::map<const ShareInfo2*, Batch> m_batches;
};
