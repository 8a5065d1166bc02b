#pragma once
// The share source on Samba's libnetapi. libnetapi keeps one context per
// process and crashes when two threads call it at once: while one object
// holds the context another one's calls fail with ERROR_BUSY (170), and so
// do calls from any thread but the first that called.

#include "shares/ShareCredentials.h"
#include "shares/ShareSource.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct cli_credentials;
struct libnetapi_ctx;

// The outcome of the most recent NetShareEnum call, for tools that report
// why an enumeration ended early (EnumerateShares itself stays silent).
struct ShareCallStatus {
    std::uint32_t status = 0;  // 0 success, 234 more data, anything else a failure
    std::string reason;        // libnetapi's text for a failure, else empty
    // What the call presented: a wanted Kerberos cache that cannot be read
    // counts as none, and the call goes anonymous.
    ShareCredentials credentials = ShareCredentials::Anonymous;
    bool called = false;  // false until the first call
};

class NetapiShareSource final : public ShareSource {
public:
    // chooseCredentials is asked before every call; the default looks at
    // the user's Kerberos credential cache.
    explicit NetapiShareSource(
        std::function<ShareCredentials()> chooseCredentials = CurrentShareCredentials);
    ~NetapiShareSource() override;
    NetapiShareSource(const NetapiShareSource&) = delete;
    NetapiShareSource& operator=(const NetapiShareSource&) = delete;

    std::uint32_t NetShareEnum(const std::u16string& server, const ShareInfo2** buffer,
                               std::uint32_t* entriesRead, std::uint32_t* totalEntries,
                               std::uint32_t* resumeHandle) override;
    void NetApiBufferFree(const ShareInfo2* buffer) override;
    bool HostName(std::string& name) override;

    const ShareCallStatus& LastCall() const { return m_last; }

private:
    struct Batch {
        void* raw = nullptr;  // libnetapi's SHARE_INFO_2 array
        std::unique_ptr<ShareInfo2[]> infos;
    };

    bool OpenContext(ShareCredentials credentials, std::uint32_t& status);
    void CloseContext();
    ShareCredentials MakeCredentials(ShareCredentials wanted);

    std::function<ShareCredentials()> m_chooseCredentials;
    libnetapi_ctx* m_ctx = nullptr;
    bool m_closePending = false;  // close once the buffers still out are released
    ShareCredentials m_ctxCredentials = ShareCredentials::Anonymous;  // as chosen
    cli_credentials* m_creds = nullptr;                               // as made
    ShareCredentials m_ctxUsed = ShareCredentials::Anonymous;
    std::map<const ShareInfo2*, Batch> m_batches;
    ShareCallStatus m_last;
};

// The server text as libnetapi takes it: the host that the text names
// (MachineHost) in UTF-8; nullopt (passed as a null pointer) when it names
// none, which means the local computer. libnetapi fails on "" and on
// "\\name" where the platform call accepts both.
std::optional<std::string> NetapiServerName(const std::u16string& server);

// The source the program uses: a NetapiShareSource with the default choice
// of credentials.
std::unique_ptr<ShareSource> CreatePlatformShareSource();
