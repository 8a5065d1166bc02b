// SPDX-License-Identifier: GPL-3.0-or-later
// lanscry-enumerate: lists the shares of one machine for the program that
// started it, in a process of its own, so that whatever the client library
// does on a machine's answer cannot take that program down. It takes no
// arguments: descriptor 0 brings one request frame (see ListingFrames.h),
// then the end of input; descriptor 1 takes the record frames and the end
// frame. Nothing else is written there: the client library's own output
// goes to a private capture, and standard output is /dev/null.

#include "netapi/NetapiShareSource.h"
#include "shares/EnumerateShares.h"
#include "shares/ListingFrames.h"
#include "shares/SocketSend.h"
#include "shares/Utf.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kExitBadRequest = 2;
constexpr int kExitWriteFailed = 5;

int g_out = -1;
// True while the client library may run: an exit() then is its own.
bool g_listing = false;
// Record frames not yet written: they go out in blocks of kFlushBytes, not
// one write a record.
std::string g_pending;
constexpr std::size_t kFlushBytes = 64 * 1024;

// Writes the pending frames; false when the program is gone.
bool Flush()
{
    const bool written = g_pending.empty() || SendAll(g_out, g_pending);
    g_pending.clear();
    return written;
}

// The client library calls exit() where it cannot go on (no usable network
// interface, say): its last words go to the program as an exit frame.
void ReportLibraryExit()
{
    if (!g_listing || g_out < 0)
        return;
    g_listing = false;
    const std::string said = LibnetapiOutputSoFar();
    const std::size_t keep = 4096;
    g_pending += EncodeExit(said.size() > keep ? said.substr(said.size() - keep) : said);
    Flush();
}

bool ReadRequest(ListingRequest& request)
{
    std::string frame;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(0, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        frame.append(chunk, std::size_t(n));
        if (frame.size() > kMaxRequestBytes + 5) {
            WipeString(frame);
            return false;
        }
    }
    const bool ok = DecodeRequest(frame, request);
    WipeString(frame);
    return ok;
}

// The libnetapi source, with the records of every batch written before the
// next call: what came before a crash in a later batch reaches the program.
class FlushingSource final : public ShareSource {
public:
    explicit FlushingSource(NetapiShareSource& inner) : m_inner(inner) {}
    std::uint32_t NetShareEnum(const std::u16string& server, const ShareInfo2** buffer,
                               std::uint32_t* entriesRead, std::uint32_t* totalEntries,
                               std::uint32_t* resumeHandle) override
    {
        if (!Flush())
            std::exit(kExitWriteFailed);
        g_listing = true;
        const std::uint32_t status =
            m_inner.NetShareEnum(server, buffer, entriesRead, totalEntries, resumeHandle);
        g_listing = false;
        return status;
    }
    void NetApiBufferFree(const ShareInfo2* buffer) override { m_inner.NetApiBufferFree(buffer); }
    bool HostName(std::string& name) override { return m_inner.HostName(name); }
    ShareFailure LastFailure() const override { return m_inner.LastFailure(); }

private:
    NetapiShareSource& m_inner;
};

std::optional<std::string> Text(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// The helper ends with the program that started it: a listing nobody reads
// is not left waiting on a server. (The signal follows the thread that
// started the helper, which waits for it to end before it does.) False when
// that program has already gone.
bool EndWithParent()
{
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    return getppid() == parent;
}

// The frames get a descriptor of their own (g_out) and descriptor 1 goes to
// /dev/null, so nothing else can reach the pipe. The descriptor of
// /dev/null, for 0 once the request is read; -1 when either cannot be had.
int TakeFramesDescriptor()
{
    g_out = fcntl(1, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (g_out < 0 || null < 0)
        return -1;
    dup2(null, 1);
    return null;
}

// The login, level and fallback address the program asked for; the
// request's copy of the password is wiped.
void PrepareSource(NetapiShareSource& source, ListingRequest& request)
{
    switch (request.credentials) {
    case ListingRequest::Credentials::OwnChoice: break;
    case ListingRequest::Credentials::Anonymous: source.PresentLogin(Login{}); break;
    case ListingRequest::Credentials::Password: source.PresentLogin(request.login); break;
    }
    request.login.password.Clear();
    source.SelectLevel(request.level);
    source.SetFallbackAddress(request.fallbackAddress);
}

// The end frame of `listing`, with what `source` knows of its last call.
ListingEnd EndOf(const ShareListing& listing, const NetapiShareSource& source)
{
    const ShareCallStatus& last = source.LastCall();
    ListingEnd end;
    end.status = listing.status;
    end.cause = listing.cause;
    end.ntStatus = listing.ntStatus;
    end.detail = listing.detail;
    end.atConnect = source.LastFailure().atConnect;
    end.refusedByCall = listing.refusedByCall;
    end.reason = last.reason;
    end.credentials = last.credentials;
    end.records = listing.records;
    return end;
}

}  // namespace

int main(int argc, char**)
{
    if (argc != 1 || !EndWithParent())
        return kExitBadRequest;
    const int null = TakeFramesDescriptor();
    if (null < 0)
        return kExitWriteFailed;

    ListingRequest request;
    const bool understood = ReadRequest(request);
    dup2(null, 0);
    if (!understood)
        return kExitBadRequest;

    NetapiShareSource source;
    PrepareSource(source, request);

    std::atexit(ReportLibraryExit);
    bool writeFailed = false;
    FlushingSource flushing(source);
    const ShareListing listing = EnumerateShareInfos(
        flushing, Utf8ToUtf16(request.server),
        [&](const ShareInfo2& info) {
            const ListingRecord record{Text(info.netname), info.type, Text(info.remark),
                                       info.currentUses, Text(info.path)};
            g_pending += EncodeRecord(record);
            if (g_pending.size() >= kFlushBytes && !Flush())
                writeFailed = true;
        },
        std::size_t(request.limit));
    source.PresentLogin(std::nullopt);

    g_pending += EncodeEnd(EndOf(listing, source));
    if (writeFailed || !Flush())
        return kExitWriteFailed;
    return 0;
}
