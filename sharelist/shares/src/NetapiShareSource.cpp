/*
 * Answers share enumerations through a libnetapi session that can outlast a single call.
 * NetShareEnum picks the credentials, has OpenSession keep or replace the session, makes the call
 * and notes its outcome in m_last. The session keeps track of the buffers handed out until
 * NetApiBufferFree gives them back. While some are out, the session is only marked for closing,
 * and the last release closes it.
 */
#include "shares/NetapiShareSource.h"

#include "shares/MachineName.h"
#include "shares/Utf.h"

#include "NetapiSession.h"

#include <climits>
#include <unistd.h>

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

// Takes effect at the next NetShareEnum and stays in force until replaced; nullopt goes back to
// asking m_chooseCredentials.
void NetapiShareSource::PresentLogin(std::optional<Login> login)
{
    m_presentLogin = std::move(login);
}

std::uint32_t NetapiShareSource::NetShareEnum(const std::u16string& server,
                                              const ShareInfo2** buffer, std::uint32_t* entriesRead,
                                              std::uint32_t* totalEntries,
                                              std::uint32_t* resumeHandle)
{
    *buffer = nullptr;
    *entriesRead = 0;
    *totalEntries = 0;
    m_last = ShareCallStatus();
    m_last.called = true;
    if (!NetapiGuard::OnLibnetapiThread())
        return Fail(kNetapiErrorBusy, "libnetapi is in use by another thread");

    const StdoutMuted muted;
    SessionCredentials wanted;
    if (m_presentLogin) {
        wanted.kind = ShareCredentials::Password;
        wanted.login = *m_presentLogin;
    } else {
        wanted.kind = m_chooseCredentials();
    }
    // Stands if no session opens; otherwise the kind really presented replaces it below.
    m_last.credentials = wanted.kind;
    // Handle 0 begins an enumeration and so asks for a fresh session; any other value continues
    // one, in the same session if the credentials still match.
    if (!OpenSession(wanted, *resumeHandle == 0))
        return m_last.status;
    m_last.credentials = m_session->Presented();
    m_session->ApplyCredentials();

    const NetapiAnswer answer = m_session->Call(NetapiServerName(server), *resumeHandle);
    m_last.status = answer.status;
    if (answer.status != NERR_Success && answer.status != ERROR_MORE_DATA) {
        EndFailedCall(answer);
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
    // CloseSession only marks a session whose buffers are still out, so a new enumeration begun
    // before the old buffer is freed ends here with the busy status.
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
    // The text is fetched before CloseSession, which may destroy the session that supplies it.
    m_last.reason = m_session->ErrorText(answer.status);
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

std::uint32_t NetapiShareSource::Fail(std::uint32_t status, const char* reason)
{
    m_last.status = status;
    m_last.reason = reason;
    return status;
}

void NetapiShareSource::NetApiBufferFree(const ShareInfo2* buffer)
{
    if (!m_session || !m_session->Release(buffer))
        return;
    // The last buffer back carries out the close that CloseSession put off; with two out, the
    // first release leaves the session open.
    if (m_closePending && !m_session->HoldsBatches())
        CloseSession();
}

bool NetapiShareSource::HostName(std::string& name)
{
    // The last byte is kept from gethostname and stays zero, so the text ends there even if the
    // call writes no terminator.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return false;
    name = host;
    return !name.empty();
}

std::unique_ptr<ShareSource> CreatePlatformShareSource()
{
    return std::make_unique<NetapiShareSource>();
}
