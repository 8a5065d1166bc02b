// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetapiSession.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

// netapi.h needs the fixed-width types declared first, and defines
// ERROR_MORE_DATA as a macro: it comes after our own headers.
// clang-format off
#include <stdint.h>
#include <netapi.h>
// clang-format on

#include "NetapiCredentials.h"

namespace {

// The session that holds libnetapi's context, or null.
const void* g_contextHolder = nullptr;

LanscryKerberosUse NetapiKerberosUse(KerberosUse use)
{
    switch (use) {
    case KerberosUse::Required: return LANSCRY_KERBEROS_REQUIRED;
    case KerberosUse::Desired: return LANSCRY_KERBEROS_DESIRED;
    case KerberosUse::Off: break;
    }
    return LANSCRY_KERBEROS_OFF;
}

}  // namespace

bool NetapiGuard::OnLibnetapiThread()
{
    static const std::thread::id firstThread = std::this_thread::get_id();
    return std::this_thread::get_id() == firstThread;
}

bool NetapiGuard::Claim(const void* session)
{
    if (g_contextHolder && g_contextHolder != session)
        return false;
    g_contextHolder = session;
    return true;
}

void NetapiGuard::Release(const void* session)
{
    if (g_contextHolder == session)
        g_contextHolder = nullptr;
}

namespace {

// The memfd that LibnetapiOutput captures into, made on first use; -1 when
// none can be made.
int OutputFd()
{
    static const int fd = memfd_create("lanscry-netapi-output", MFD_CLOEXEC);
    return fd;
}

// Points `target` (1 or 2) at `fd`; returns a copy of what it pointed at, or
// -1 when it was left alone.
int Redirect(int target, int fd)
{
    const int saved = fcntl(target, F_DUPFD_CLOEXEC, 3);
    if (saved >= 0 && dup2(fd, target) < 0) {
        close(saved);
        return -1;
    }
    return saved;
}

void Restore(int target, int saved)
{
    if (saved < 0)
        return;
    dup2(saved, target);
    close(saved);
}

}  // namespace

LibnetapiOutput::LibnetapiOutput()
{
    std::fflush(stdout);
    std::fflush(stderr);
    Clear();
    int fd = OutputFd();
    const int null = fd < 0 ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        fd = null;
    if (fd < 0)
        return;
    m_savedOut = Redirect(1, fd);
    m_savedErr = Redirect(2, fd);
    if (null >= 0)
        close(null);
}

LibnetapiOutput::~LibnetapiOutput()
{
    std::fflush(stdout);
    std::fflush(stderr);
    Restore(1, m_savedOut);
    Restore(2, m_savedErr);
    Clear();
}

void LibnetapiOutput::Clear()
{
    const int fd = OutputFd();
    if (fd < 0)
        return;
    // Descriptors 1 and 2 share this file offset while they point here.
    if (ftruncate(fd, 0) == 0)
        lseek(fd, 0, SEEK_SET);
}

std::string LibnetapiOutput::Text()
{
    std::fflush(stdout);
    std::fflush(stderr);
    const int fd = OutputFd();
    std::string text;
    if (fd < 0)
        return text;
    text.resize(kMaxBytes);
    const ssize_t n = pread(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? std::size_t(n) : 0);
    return text;
}

const std::string& LibnetapiOutput::Path()
{
    static const std::string path =
        OutputFd() < 0 ? std::string() : "/proc/self/fd/" + std::to_string(OutputFd());
    return path;
}

std::unique_ptr<NetapiSession> NetapiSession::Open(const SessionCredentials& wanted,
                                                   ShareCallStatus& failure)
{
    std::unique_ptr<NetapiSession> session(new NetapiSession(wanted));
    if (!NetapiGuard::Claim(session.get())) {
        failure.status = kNetapiErrorBusy;
        failure.reason = "another share source holds the libnetapi context";
        failure.cause = ShareCause::Unknown;
        return nullptr;
    }
    session->m_claimed = true;
    if (!session->InitContext(failure) || !session->MakeCredentials(failure))
        return nullptr;
    return session;
}

NetapiSession::~NetapiSession()
{
    for (auto& entry : m_batches)
        ::NetApiBufferFree(entry.second.raw);
    m_batches.clear();
    if (m_ctx)
        libnetapi_free(m_ctx);
    if (m_claimed)
        NetapiGuard::Release(this);
    // The context's connections referred to these credentials.
    if (m_creds)
        LanscryFreeCredentials(m_creds);
}

bool NetapiSession::InitContext(ShareCallStatus& failure)
{
    libnetapi_ctx* ctx = nullptr;
    const auto status = (std::uint32_t)libnetapi_init(&ctx);
    if (status != 0 || !ctx) {
        failure.status = status ? status : kNetapiErrorNotEnoughMemory;
        failure.reason = "the Samba client library did not start (is /etc/samba/smb.conf there?)";
        failure.cause = ShareCause::ClientNotStarted;
        return false;
    }
    m_ctx = ctx;
    return true;
}

// The one place where a SessionCredentials becomes Samba's credentials
// object; every further kind of credentials gets its maker here, beside
// LanscryCcacheCredentials in NetapiCredentials.c.
bool NetapiSession::MakeCredentials(ShareCallStatus& failure)
{
    if (m_wanted.kind == ShareCredentials::Password) {
        const Login& login = m_wanted.login;
        m_creds =
            LanscryLoginCredentials(login.user.c_str(), login.domain.c_str(),
                                    login.password.c_str(), NetapiKerberosUse(login.kerberos));
        m_presented = ShareCredentials::Password;
        return m_creds ? true : CredentialsFailed(failure);
    }
    if (m_wanted.kind == ShareCredentials::KerberosCcache) {
        m_creds = LanscryCcacheCredentials();
        m_presented = ShareCredentials::KerberosCcache;
        if (m_creds)
            return true;
        // A cache that cannot be read holds no ticket: anonymous, as with none.
    }
    m_creds = LanscryAnonymousCredentials();
    m_presented = ShareCredentials::Anonymous;
    return m_creds ? true : CredentialsFailed(failure);
}

bool NetapiSession::CredentialsFailed(ShareCallStatus& failure) const
{
    failure.status = kNetapiErrorNotEnoughMemory;
    failure.reason = "no memory for credentials";
    failure.credentials = m_presented;
    failure.cause = ShareCause::Unknown;
    return false;
}

void NetapiSession::ApplyCredentials()
{
    libnetapi_set_creds(m_ctx, m_creds);
}

NetapiAnswer NetapiSession::Call(const std::optional<std::string>& server, std::uint32_t level,
                                 std::uint32_t resumeHandle)
{
    // The status alone does not tell why a call failed: libnetapi answers
    // 1003 for a refused login, a refused port and an unknown name alike,
    // and writes the cause only to its output. Here that output is captured
    // as the call's log: debug level 1, and LibnetapiOutput's memfd, where
    // the caller points descriptors 1 and 2, named as the log file too for
    // a library that opens it.
    libnetapi_set_debuglevel(m_ctx, "1");
    if (!LibnetapiOutput::Path().empty())
        libnetapi_set_logfile(m_ctx, LibnetapiOutput::Path().c_str());
    LibnetapiOutput::Clear();
    NetapiAnswer answer;
    answer.level = level == 1 ? 1 : 2;
    uint8_t* raw = nullptr;
    uint32_t read = 0;
    uint32_t total = 0;
    uint32_t resume = resumeHandle;
    answer.status =
        (std::uint32_t)::NetShareEnum(server ? server->c_str() : nullptr, answer.level, &raw,
                                      MAX_PREFERRED_LENGTH, &read, &total, &resume);
    if (answer.status != NERR_Success && answer.status != ERROR_MORE_DATA)
        answer.log = LibnetapiOutput::Text();
    LibnetapiOutput::Clear();
    answer.raw = raw;
    answer.read = raw ? read : 0;
    answer.total = total;
    answer.resume = resume;
    return answer;
}

std::string NetapiSession::ErrorText(std::uint32_t status)
{
    char* text = m_ctx ? libnetapi_get_error_string(m_ctx, (NET_API_STATUS)status)
                       : libnetapi_errstr((NET_API_STATUS)status);
    std::string result = text ? text : "";
    if (text)
        ::NetApiBufferFree(text);
    return result;
}

void NetapiSession::Discard(const NetapiAnswer& answer)
{
    if (answer.raw)
        ::NetApiBufferFree(answer.raw);
}

const ShareInfo2* NetapiSession::CopyRecords(const NetapiAnswer& answer)
{
    const std::uint32_t read = answer.read;
    Batch batch;
    batch.raw = answer.raw;
    batch.infos = std::make_unique<ShareInfo2[]>(read ? read : 1);
    if (answer.level == 1) {
        const auto* records = static_cast<const SHARE_INFO_1*>(answer.raw);
        for (std::uint32_t i = 0; i < read; ++i) {
            ShareInfo2& info = batch.infos[i];
            info.netname = records[i].shi1_netname;
            info.type = records[i].shi1_type;
            info.remark = records[i].shi1_remark;
        }
    } else {
        const auto* records = static_cast<const SHARE_INFO_2*>(answer.raw);
        for (std::uint32_t i = 0; i < read; ++i) {
            ShareInfo2& info = batch.infos[i];
            info.netname = records[i].shi2_netname;
            info.type = records[i].shi2_type;
            info.remark = records[i].shi2_remark;
            info.currentUses = records[i].shi2_current_uses;
            info.path = records[i].shi2_path;
        }
    }
    const ShareInfo2* handle = batch.infos.get();
    m_batches.emplace(handle, std::move(batch));
    return handle;
}

bool NetapiSession::Release(const ShareInfo2* records)
{
    const auto it = m_batches.find(records);
    if (it == m_batches.end())
        return false;
    if (it->second.raw)
        ::NetApiBufferFree(it->second.raw);
    m_batches.erase(it);
    return true;
}
