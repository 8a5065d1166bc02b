// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The share source on Samba's libnetapi. libnetapi keeps one context per
// process and crashes when two threads call it at once: while one object
// holds the context another one's calls fail with ERROR_BUSY (170), and so
// do calls from any thread but the first that called.
//
// Each call runs these steps (the session is NetapiSession, private to the
// source): the thread check; libnetapi's stdout and stderr captured for the
// rest of the call (LibnetapiOutput); the
// credentials chosen; the session opened, or kept for a later batch of the
// same enumeration; its credentials applied; the NetShareEnum call; the
// records copied into a batch that NetApiBufferFree releases. A failed call
// gets its cause from what libnetapi wrote during it and ends its session, and a call with other
// credentials (a second try after a refused login, say) gets a session of its own: Kerberos, once
// switched on, cannot be switched off in a context.

#include "shares/Login.h"
#include "shares/ShareCallStatus.h"
#include "shares/ShareCredentials.h"
#include "shares/ShareSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class NetapiSession;
struct NetapiAnswer;
struct SessionCredentials;

class NetapiShareSource final : public ShareSource {
public:
    // chooseCredentials is asked before every call; the default looks at
    // the user's Kerberos credential cache.
    explicit NetapiShareSource(
        std::function<ShareCredentials()> chooseCredentials = CurrentShareCredentials);
    ~NetapiShareSource() override;
    NetapiShareSource(const NetapiShareSource&) = delete;
    NetapiShareSource& operator=(const NetapiShareSource&) = delete;

    // Every later call presents `login` in place of the chosen credentials
    // (anonymous ones for an anonymous login, IsAnonymous); nullopt goes back
    // to the choice. The source keeps a copy, wiped when replaced or ended.
    void PresentLogin(std::optional<Login> login) override;

    std::uint32_t NetShareEnum(const std::u16string& server, const ShareInfo2** buffer,
                               std::uint32_t* entriesRead, std::uint32_t* totalEntries,
                               std::uint32_t* resumeHandle) override;
    // Releases a batch; a session whose close waited for its batches is
    // closed with the last of them.
    void NetApiBufferFree(const ShareInfo2* buffer) override;
    bool HostName(std::string& name) override;
    ShareFailure LastFailure() const override;
    // Levels 1 and 2.
    bool SelectLevel(std::uint32_t level) override;
    void SetFallbackAddress(std::string address) override { m_fallback = std::move(address); }

    const ShareCallStatus& LastCall() const { return m_last; }

private:
    // Makes m_session ready for a call with `wanted`: kept for a later batch
    // of the same enumeration, otherwise closed and opened afresh. False,
    // with m_last saying why, when there is none.
    bool OpenSession(const SessionCredentials& wanted, bool newEnumeration);
    void EndFailedCall(const NetapiAnswer& answer);
    // Settles a cause that libnetapi's output leaves open with a lookup of
    // the server's name.
    void Explain(const std::u16string& server);
    // Ends the session, or marks it to end once its buffers are released.
    void CloseSession();
    // Records a call refused before it reached libnetapi.
    std::uint32_t Fail(std::uint32_t status, const char* reason);

    std::function<ShareCredentials()> m_chooseCredentials;
    std::optional<Login> m_presentLogin;
    std::uint32_t m_level = 2;
    std::string m_fallback;
    std::unique_ptr<NetapiSession> m_session;
    bool m_closePending = false;  // close once the buffers still out are released
    bool m_atConnect = false;     // the last failure was reported on the connection line
    ShareCallStatus m_last;
};

// The server text as libnetapi takes it: the host that the text names
// (MachineHost) in UTF-8; nullopt (passed as a null pointer) when it names
// none, which means the local computer. libnetapi fails on "" and on
// "\\name" where the platform call accepts both.
std::optional<std::string> NetapiServerName(const std::u16string& server);

// What the client library wrote during the call in progress (its output is
// captured while a call runs), at most 64 KiB; empty between calls.
std::string LibnetapiOutputSoFar();

// The source the program uses: a NetapiShareSource with the default choice
// of credentials.
std::unique_ptr<ShareSource> CreatePlatformShareSource();
