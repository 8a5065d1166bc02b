// SPDX-License-Identifier: GPL-3.0-or-later
#include "netapi/NetapiShareSource.h"

#include "shares/HostName.h"
#include "shares/MachineName.h"
#include "shares/Utf.h"

#include "NetapiSession.h"

#include <climits>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Whether the system resolves `name`: asked only after libnetapi failed to
// connect, to tell a name that does not resolve from other failures.
bool NameResolves(const std::string& name)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (found)
        freeaddrinfo(found);
    return rc == 0;
}

}  // namespace

std::optional<std::string> NetapiServerName(const std::u16string& server)
{
    const std::u16string host = MachineHost(server);
    if (host.empty())
        return std::nullopt;
    return Utf16ToUtf8(host);
}

NetapiShareSource::NetapiShareSource(std::function<ShareCredentials()> chooseCredentials)
    : m_chooseCredentials(std::move(chooseCredentials))
{
}

NetapiShareSource::~NetapiShareSource() = default;

ShareFailure NetapiShareSource::LastFailure() const
{
    ShareFailure failure{m_last.cause, m_last.ntStatus, m_atConnect};
    failure.refusedByCall = m_last.refusedByCall;
    return failure;
}

bool NetapiShareSource::SelectLevel(std::uint32_t level)
{
    if (level != 1 && level != 2)
        return false;
    m_level = level;
    return true;
}

void NetapiShareSource::PresentLogin(std::optional<Login> login)
{
    m_presentLogin = std::move(login);
}

std::uint32_t NetapiShareSource::NetShareEnum(const std::u16string& server,
                                              const ShareInfo2** buffer, std::uint32_t* entriesRead,
                                              std::uint32_t* totalEntries,
                                              std::uint32_t* resumeHandle)
{
    // Nothing is handed out unless libnetapi's call succeeds.
    *buffer = nullptr;
    *entriesRead = 0;
    *totalEntries = 0;
    m_last = ShareCallStatus();
    m_last.called = true;
    m_last.level = m_level;
    m_atConnect = false;
    if (!NetapiGuard::OnLibnetapiThread())
        return Fail(kNetapiErrorBusy, "libnetapi is in use by another thread");

    const LibnetapiOutput output;
    SessionCredentials wanted;
    if (m_presentLogin && IsAnonymous(*m_presentLogin)) {
        wanted.kind = ShareCredentials::Anonymous;
    } else if (m_presentLogin) {
        wanted.kind = ShareCredentials::Password;
        wanted.login = *m_presentLogin;
    } else {
        wanted.kind = m_chooseCredentials();
    }
    m_last.credentials = wanted.kind;
    if (!OpenSession(wanted, *resumeHandle == 0))
        return m_last.status;
    m_last.credentials = m_session->Presented();
    m_session->ApplyCredentials();

    std::optional<std::string> host = NetapiServerName(server);
    // A machine found on the network often has a name that nothing
    // resolves (no DNS entry, NetBIOS off): it is listed where it was found.
    if (host && !m_fallback.empty() && !NameResolves(*host))
        host = m_fallback;
    const NetapiAnswer answer = m_session->Call(host, m_level, *resumeHandle);
    m_last.status = answer.status;
    if (answer.status != NERR_Success && answer.status != ERROR_MORE_DATA) {
        EndFailedCall(answer);
        Explain(server);
        return answer.status;
    }
    *buffer = m_session->CopyRecords(answer);
    *entriesRead = answer.read;
    *totalEntries = answer.total;
    *resumeHandle = answer.resume;
    return answer.status;
}

bool NetapiShareSource::OpenSession(const SessionCredentials& wanted, bool newEnumeration)
{
    // A context keeps its connections, and one the server has dropped since
    // (a restart, a cut line) fails the next call: every enumeration starts
    // from a fresh session. So do other credentials, and a wanted cache that
    // could not be read, which is looked for again (after kinit).
    if (m_session && (m_closePending || newEnumeration || !(wanted == m_session->Wanted()) ||
                      wanted.kind != m_session->Presented()))
        CloseSession();
    if (m_session && m_closePending) {
        Fail(kNetapiErrorBusy, "a previous buffer was not released");
        return false;
    }
    if (!m_session)
        m_session = NetapiSession::Open(wanted, m_last);
    return m_session != nullptr;
}

void NetapiShareSource::EndFailedCall(const NetapiAnswer& answer)
{
    m_session->Discard(answer);
    m_last.reason = m_session->ErrorText(answer.status);
    const ShareFailure failure = ShareFailureFromLog(
        answer.status, answer.log, m_last.credentials == ShareCredentials::Anonymous);
    m_last.cause = failure.cause;
    m_last.ntStatus = failure.ntStatus;
    m_last.refusedByCall = failure.refusedByCall;
    m_atConnect = failure.atConnect;
    // A context that saw a failure can stay broken (after a server restart,
    // for ever): the next call starts from a fresh one.
    CloseSession();
}

void NetapiShareSource::CloseSession()
{
    if (!m_session)
        return;
    if (m_session->HoldsBatches()) {
        m_closePending = true;
        return;
    }
    m_session.reset();
    m_closePending = false;
}

void NetapiShareSource::Explain(const std::u16string& server)
{
    // libnetapi reports a failed name lookup as NT_STATUS_UNSUCCESSFUL on
    // its connection line, which other faults could give too: the name's
    // own lookup decides. The call has been made and has failed.
    const bool suspect =
        m_last.cause == ShareCause::NameNotFound ||
        (m_last.cause == ShareCause::Unknown && (m_atConnect || m_last.ntStatus.empty()));
    const std::optional<std::string> name = NetapiServerName(server);
    if (!suspect || !name)
        return;
    m_last.cause = NameResolves(*name) ? ShareCause::Unknown : ShareCause::NameNotFound;
}

std::uint32_t NetapiShareSource::Fail(std::uint32_t status, const char* reason)
{
    m_last.status = status;
    m_last.reason = reason;
    m_last.cause = ShareCause::Unknown;
    return status;
}

void NetapiShareSource::NetApiBufferFree(const ShareInfo2* buffer)
{
    if (!m_session || !m_session->Release(buffer))
        return;
    if (m_closePending && !m_session->HoldsBatches())
        CloseSession();
}

bool NetapiShareSource::HostName(std::string& name)
{
    return SystemHostName(name);
}

std::string LibnetapiOutputSoFar()
{
    return LibnetapiOutput::Text();
}

std::unique_ptr<ShareSource> CreatePlatformShareSource()
{
    return std::make_unique<NetapiShareSource>();
}
