#include "shares/NetapiShareSource.h"

#include "shares/MachineName.h"
#include "shares/Utf.h"

#include <climits>
#include <cstdio>
#include <fcntl.h>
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

// The platform's ERROR_BUSY and ERROR_NOT_ENOUGH_MEMORY.
constexpr std::uint32_t kErrorBusy = 170;
constexpr std::uint32_t kErrorNotEnoughMemory = 8;

// libnetapi prints to stdout by itself; while one of its calls runs, file
// descriptor 1 points at /dev/null. Single-threaded use makes the swap safe.
class StdoutMuted {
public:
    StdoutMuted()
    {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0)
            return;
        m_saved = fcntl(1, F_DUPFD_CLOEXEC, 3);
        if (m_saved >= 0 && dup2(null, 1) < 0) {
            close(m_saved);
            m_saved = -1;
        }
        close(null);
    }
    ~StdoutMuted()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
    }
    StdoutMuted(const StdoutMuted&) = delete;
    StdoutMuted& operator=(const StdoutMuted&) = delete;

private:
    int m_saved = -1;
};

std::string ErrorText(libnetapi_ctx* ctx, std::uint32_t status)
{
    char* text = ctx ? libnetapi_get_error_string(ctx, (NET_API_STATUS)status)
                     : libnetapi_errstr((NET_API_STATUS)status);
    std::string result = text ? text : "";
    if (text)
        ::NetApiBufferFree(text);
    return result;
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

NetapiShareSource::~NetapiShareSource()
{
    for (auto& entry : m_batches)
        ::NetApiBufferFree(entry.second.raw);
    m_batches.clear();
    CloseContext();
}

// libnetapi has one context per process: libnetapi_init hands every caller
// the same one and libnetapi_free ends it for all. One source owns it at a
// time, used from the thread that first called.
static NetapiShareSource* g_contextOwner = nullptr;

bool NetapiShareSource::OpenContext(ShareCredentials credentials, std::uint32_t& status)
{
    if (g_contextOwner && g_contextOwner != this) {
        status = kErrorBusy;
        return false;
    }
    libnetapi_ctx* ctx = nullptr;
    status = (std::uint32_t)libnetapi_init(&ctx);
    if (status != 0 || !ctx)
        return false;
    m_ctx = ctx;
    m_ctxCredentials = credentials;
    g_contextOwner = this;
    return true;
}

void NetapiShareSource::CloseContext()
{
    if (!m_ctx)
        return;
    // Buffers that libnetapi handed out live in its context.
    if (!m_batches.empty()) {
        m_closePending = true;
        return;
    }
    libnetapi_free(m_ctx);
    m_ctx = nullptr;
    g_contextOwner = nullptr;
    m_closePending = false;
    // The context's connections referred to these credentials.
    if (m_creds) {
        LanscryFreeCredentials(m_creds);
        m_creds = nullptr;
    }
}

ShareCredentials NetapiShareSource::MakeCredentials(ShareCredentials wanted)
{
    if (wanted == ShareCredentials::KerberosCcache) {
        m_creds = LanscryCcacheCredentials();
        if (m_creds)
            return ShareCredentials::KerberosCcache;
        // A cache that cannot be read holds no ticket: anonymous, as with none.
    }
    m_creds = LanscryAnonymousCredentials();
    return ShareCredentials::Anonymous;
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

    // libnetapi crashes when two threads call it.
    static const std::thread::id firstThread = std::this_thread::get_id();
    if (std::this_thread::get_id() != firstThread) {
        m_last.status = kErrorBusy;
        m_last.reason = "libnetapi is in use by another thread";
        return m_last.status;
    }

    StdoutMuted muted;
    const ShareCredentials credentials = m_chooseCredentials();
    m_last.credentials = credentials;
    // Kerberos, once switched on, cannot be switched off in a context; and a
    // wanted cache that could not be read is looked for again (after kinit).
    // A context also keeps its connections, and one the server has dropped
    // since (a restart, a cut line) fails the next call: every enumeration
    // (resume handle 0) starts from a fresh context.
    if (m_ctx && (m_closePending || credentials != m_ctxCredentials || credentials != m_ctxUsed ||
                  *resumeHandle == 0))
        CloseContext();
    if (m_ctx && m_closePending) {
        m_last.status = kErrorBusy;
        m_last.reason = "a previous buffer was not released";
        return m_last.status;
    }
    std::uint32_t status = 0;
    if (!m_ctx && !OpenContext(credentials, status)) {
        m_last.status = status ? status : kErrorNotEnoughMemory;
        m_last.reason =
            status == kErrorBusy
                ? "another share source holds the libnetapi context"
                : "the Samba client library did not start (is /etc/samba/smb.conf there?)";
        return m_last.status;
    }
    if (!m_creds)
        m_ctxUsed = MakeCredentials(credentials);
    m_last.credentials = m_ctxUsed;
    if (!m_creds) {
        m_last.status = kErrorNotEnoughMemory;
        m_last.reason = "no memory for credentials";
        CloseContext();
        return m_last.status;
    }
    // Credentials go in before every call: without them libnetapi asks for
    // a password on the terminal and waits.
    libnetapi_set_creds(m_ctx, m_creds);

    const std::optional<std::string> name = NetapiServerName(server);
    uint8_t* raw = nullptr;
    uint32_t read = 0;
    uint32_t total = 0;
    uint32_t resume = *resumeHandle;
    status = (std::uint32_t)::NetShareEnum(name ? name->c_str() : nullptr, 2, &raw,
                                           MAX_PREFERRED_LENGTH, &read, &total, &resume);
    m_last.status = status;
    if (status != NERR_Success && status != ERROR_MORE_DATA) {
        if (raw)
            ::NetApiBufferFree(raw);
        m_last.reason = ErrorText(m_ctx, status);
        // A context that saw a failure can stay broken (after a server
        // restart, for ever): the next call starts from a fresh one.
        CloseContext();
        return status;
    }

    Batch batch;
    batch.raw = raw;
    if (!raw)
        read = 0;
    batch.infos = std::make_unique<ShareInfo2[]>(read ? read : 1);
    const auto* records = reinterpret_cast<const SHARE_INFO_2*>(raw);
    for (uint32_t i = 0; i < read; ++i) {
        ShareInfo2& info = batch.infos[i];
        info.netname = records[i].shi2_netname;
        info.type = records[i].shi2_type;
        info.remark = records[i].shi2_remark;
        info.currentUses = records[i].shi2_current_uses;
        info.path = records[i].shi2_path;
    }
    const ShareInfo2* handle = batch.infos.get();
    m_batches.emplace(handle, std::move(batch));
    *buffer = handle;
    *entriesRead = read;
    *totalEntries = total;
    *resumeHandle = resume;
    return status;
}

void NetapiShareSource::NetApiBufferFree(const ShareInfo2* buffer)
{
    const auto it = m_batches.find(buffer);
    if (it == m_batches.end())
        return;
    if (it->second.raw)
        ::NetApiBufferFree(it->second.raw);
    m_batches.erase(it);
    if (m_closePending && m_batches.empty())
        CloseContext();
}

bool NetapiShareSource::HostName(std::string& name)
{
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
