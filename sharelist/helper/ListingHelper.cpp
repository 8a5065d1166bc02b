// lanscry-enumerate: lists the shares of one machine for the program that
// started it, in a process of its own, so that whatever the client library
// does on a machine's answer cannot take that program down. It takes no
// arguments: descriptor 0 brings one request frame (see ListingFrames.h),
// then the end of input; descriptor 1 takes the record frames and the end
// frame. Nothing else is written there: the client library's own output
// goes to a private capture, and standard output is /dev/null.

#include "shares/EnumerateShares.h"
#include "shares/ListingFrames.h"
#include "shares/NetapiShareSource.h"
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

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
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
    WriteAll(g_out, EncodeExit(said.size() > keep ? said.substr(said.size() - keep) : said));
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

std::optional<std::string> Text(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

int main(int argc, char**)
{
    if (argc != 1)
        return kExitBadRequest;
    // The helper ends with the program that started it: a listing nobody
    // reads is not left waiting on a server. (The signal follows the thread
    // that started the helper, which waits for it to end before it does.)
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        return kExitBadRequest;
    // The frames get a descriptor of their own; 0 and 1 go to /dev/null
    // once the request is read, so nothing else can reach the pipe.
    g_out = fcntl(1, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (g_out < 0 || null < 0)
        return kExitWriteFailed;
    dup2(null, 1);

    ListingRequest request;
    const bool understood = ReadRequest(request);
    dup2(null, 0);
    if (!understood)
        return kExitBadRequest;

    NetapiShareSource source;
    switch (request.credentials) {
    case ListingRequest::Credentials::OwnChoice: break;
    case ListingRequest::Credentials::Anonymous: source.PresentLogin(Login{}); break;
    case ListingRequest::Credentials::Password: source.PresentLogin(request.login); break;
    }
    request.login.password.Clear();
    source.SelectLevel(request.level);
    source.SetFallbackAddress(request.fallbackAddress);

    std::atexit(ReportLibraryExit);
    bool writeFailed = false;
    g_listing = true;
    const ShareListing listing = EnumerateShareInfos(
        source, Utf8ToUtf16(request.server),
        [&](const ShareInfo2& info) {
            if (writeFailed)
                return;
            const ListingRecord record{Text(info.netname), info.type, Text(info.remark),
                                       info.currentUses, Text(info.path)};
            g_listing = false;
            writeFailed = !WriteAll(g_out, EncodeRecord(record));
            g_listing = true;
        },
        std::size_t(request.limit));
    g_listing = false;
    source.PresentLogin(std::nullopt);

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
    if (writeFailed || !WriteAll(g_out, EncodeEnd(end)))
        return kExitWriteFailed;
    return 0;
}
