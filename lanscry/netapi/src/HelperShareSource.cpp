// SPDX-License-Identifier: GPL-3.0-or-later
#include "netapi/HelperShareSource.h"

#include "shares/HostName.h"
#include "shares/SocketSend.h"
#include "shares/Utf.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

// A descriptor closed when the object ends.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The helper's process: ended with SIGKILL and reaped when the object ends,
// unless Reap() saw it end first.
class HelperProcess {
public:
    explicit HelperProcess(pid_t pid) : m_pid(pid) {}
    ~HelperProcess() { Kill(); }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    void Kill()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        Reap();
    }
    // Reaps the process once it ends, waiting at most `timeoutMs` for that
    // (a helper may hang in its exit handlers after its last frame); past
    // that it is ended with SIGKILL, and Killed() says so. Its wait status,
    // or -1.
    int ReapWithin(const ReadableWaiter& wait, int timeoutMs)
    {
        if (m_pid <= 0)
            return m_status;
        // A process descriptor reads as ready when the process has ended.
        // (The system call itself: glibc 2.36's <sys/pidfd.h> declares
        // pidfd_open without C linkage.)
        const int process = int(syscall(SYS_pidfd_open, m_pid, 0));
        if (process >= 0) {
            const bool ended = wait(process, timeoutMs);
            close(process);
            if (!ended) {
                kill(m_pid, SIGKILL);
                m_killed = true;
            }
        }
        return Reap();
    }
    bool Killed() const { return m_killed; }
    // Waits for the process to end; its wait status, or -1.
    int Reap()
    {
        if (m_pid <= 0)
            return m_status;
        int status = 0;
        pid_t rc;
        do
            rc = waitpid(m_pid, &status, 0);
        while (rc < 0 && errno == EINTR);
        m_pid = -1;
        m_status = rc > 0 ? status : -1;
        return m_status;
    }

private:
    pid_t m_pid;
    int m_status = -1;
    bool m_killed = false;
};

std::string SilenceText(int ms)
{
    return "no answer from the listing helper for " +
           (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
}

std::string SignalText(int signal)
{
    std::string text = "the listing helper ended on signal " + std::to_string(signal);
    if (const char* name = sigdescr_np(signal))
        text += std::string(", ") + name;
    return text;
}

// The last line of what the client library wrote before it ended its
// process, as printable ASCII, at most 200 characters.
std::string LastWords(std::string_view message)
{
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.remove_suffix(1);
    const std::size_t start = message.rfind('\n');
    if (start != std::string_view::npos)
        message.remove_prefix(start + 1);
    std::string text;
    for (const char c : message) {
        if (text.size() == 200)
            break;
        text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return text;
}

// Starts the helper at `path` with `socket` as its descriptors 0 and 1 and
// /dev/null as 2, its signals unblocked and SIGPIPE at its default. 0, or
// posix_spawn's error.
int SpawnHelper(const std::string& path, int socket, pid_t& pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, socket, 0);
    posix_spawn_file_actions_adddup2(&actions, socket, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program = path;
    char* const argv[] = {program.data(), nullptr};
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned;
}

// Starts the helper at `path` on one end of a new socket pair; `ours` gets
// the other end and `pid` the helper's process. Empty, or why it did not
// start.
std::string StartHelper(const std::string& path, Fd& ours, pid_t& pid)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return std::string("no socket for the listing helper: ") + std::strerror(errno);
    ours.Reset(pair[0]);
    Fd theirs(pair[1]);
    const int spawned = SpawnHelper(path, theirs.Get(), pid);
    if (spawned != 0)
        return "the listing helper " + path + " did not start: " + std::strerror(spawned);
    return {};
}

// What a failed listing reports: its cause and detail.
struct HelperFault {
    ShareCause cause;
    std::string detail;
};

// The fault of an answer that was cut off here, the helper still running:
// a bound reached, frames not understood, or silence. Nullopt when the
// answer ended otherwise.
std::optional<HelperFault> FaultOfCutAnswer(ListingFrameReader::Event event, bool silent,
                                            int silenceMs)
{
    using Event = ListingFrameReader::Event;
    if (event == Event::Bound)
        return HelperFault{ShareCause::TooManyShares, {}};
    if (event == Event::Malformed)
        return HelperFault{ShareCause::ClientFailed,
                           "the listing helper's answer was not understood"};
    if (silent)
        return HelperFault{ShareCause::ClientFailed, SilenceText(silenceMs)};
    return std::nullopt;
}

// The fault of a helper that ended without an end frame, reaped with wait
// status `status` (-1: unknown); `killed` when it had to be killed after its
// last frame, `sent` when it took the whole request.
HelperFault FaultOfEndedHelper(ListingFrameReader::Event event, const ListingFrameReader& reader,
                               int status, bool killed, bool sent, int silenceMs)
{
    if (event == ListingFrameReader::Event::Exit) {
        std::string detail = LastWords(reader.ExitMessage());
        if (status >= 0 && WIFEXITED(status))
            detail += (detail.empty() ? "" : "; ") + std::string("exit status ") +
                      std::to_string(WEXITSTATUS(status));
        return {ShareCause::ClientExited, std::move(detail)};
    }
    if (killed)  // it closed its end of the socket and went on
        return {ShareCause::ClientFailed, SilenceText(silenceMs)};
    if (status >= 0 && WIFSIGNALED(status))
        return {ShareCause::ClientFailed, SignalText(WTERMSIG(status))};
    std::string detail = sent ? "the listing helper ended without an answer"
                              : "the listing helper did not take the request";
    if (status >= 0 && WIFEXITED(status))
        detail += " (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    return {ShareCause::ClientExited, std::move(detail)};
}

// Reads the helper's frames from `fd` into `records` until the answer ends
// (End, Exit, Bound, Malformed), the stream ends (NeedMore) or nothing came
// for `silenceMs` (NeedMore, and `silent`).
ListingFrameReader::Event ReadAnswer(int fd, const ReadableWaiter& wait, int silenceMs,
                                     ListingFrameReader& reader,
                                     std::vector<ListingRecord>& records, bool& silent)
{
    using Event = ListingFrameReader::Event;
    Event event = Event::NeedMore;
    std::string chunk(65536, '\0');
    for (;;) {
        if (!wait(fd, silenceMs)) {
            silent = true;
            return event;
        }
        const ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n > 0)
            reader.Feed(std::string_view(chunk.data(), std::size_t(n)));
        for (event = reader.Next(); event == Event::Record; event = reader.Next())
            records.push_back(reader.Record());
        if (event != Event::NeedMore || n <= 0)
            return event;
    }
}

}  // namespace

bool PollReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    int rc;
    do
        rc = poll(&p, 1, timeoutMs);
    while (rc < 0 && errno == EINTR);
    return rc != 0;
}

std::string RunningProgramFolder()
{
    char exe[PATH_MAX + 1] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, PATH_MAX);
    const std::string path = n > 0 ? std::string(exe, std::size_t(n)) : std::string();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string DefaultListingHelperPath()
{
    return RunningProgramFolder() + "/" LANSCRY_HELPER_FROM_BIN "/lanscry-enumerate";
}

struct HelperShareSource::Waiting {
    Fd socket;
    pid_t pid = -1;
    ~Waiting() { HelperProcess ended(pid); }  // killed and reaped
};

HelperShareSource::HelperShareSource(std::string helperPath, ReadableWaiter wait)
    : m_helperPath(std::move(helperPath)), m_wait(wait ? std::move(wait) : PollReadable)
{
}

HelperShareSource::~HelperShareSource() = default;

void HelperShareSource::Prestart()
{
    if (m_waiting)
        return;
    auto waiting = std::make_unique<Waiting>();
    if (!StartHelper(m_helperPath, waiting->socket, waiting->pid).empty()) {
        waiting->pid = -1;  // nothing runs
        return;
    }
    m_waiting = std::move(waiting);
}

void HelperShareSource::PresentLogin(std::optional<Login> login)
{
    m_presentLogin = std::move(login);
}

bool HelperShareSource::SelectLevel(std::uint32_t level)
{
    if (level != 1 && level != 2)
        return false;
    m_level = level;
    return true;
}

void HelperShareSource::SetBounds(std::size_t maxRecords, std::size_t maxBytes)
{
    m_maxRecords = maxRecords;
    m_maxBytes = maxBytes;
}

void HelperShareSource::ClearRecords()
{
    m_records.clear();
    m_infos.reset();
    m_handedOut = false;
}

void HelperShareSource::Failed(ShareCause cause, std::string detail)
{
    m_finalStatus = kErrorHelperFailed;
    m_finalFailure = ShareFailure(cause);
    m_finalFailure.detail = std::move(detail);
    m_last.status = kErrorHelperFailed;
    m_last.cause = cause;
    m_last.ntStatus.clear();
    m_last.reason = "the listing helper failed";
}

std::uint32_t HelperShareSource::NetShareEnum(const std::u16string& server,
                                              const ShareInfo2** buffer, std::uint32_t* entriesRead,
                                              std::uint32_t* totalEntries,
                                              std::uint32_t* resumeHandle)
{
    *buffer = nullptr;
    *entriesRead = 0;
    *totalEntries = 0;
    if (*resumeHandle != 0) {
        // The call after a batch that said "more data": the failure that
        // followed the records.
        m_failure = m_finalFailure;
        m_last.status = m_finalStatus;
        return m_finalStatus;
    }
    ClearRecords();
    RunHelper(server);
    if (m_records.empty()) {
        m_failure = m_finalFailure;
        return m_finalStatus;
    }
    m_infos = std::make_unique<ShareInfo2[]>(m_records.size());
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const ListingRecord& r = m_records[i];
        m_infos[i] = ShareInfo2{r.netname ? r.netname->c_str() : nullptr, r.type,
                                r.remark ? r.remark->c_str() : nullptr, r.currentUses,
                                r.path ? r.path->c_str() : nullptr};
    }
    m_handedOut = true;
    *buffer = m_infos.get();
    *entriesRead = std::uint32_t(m_records.size());
    *totalEntries = *entriesRead;
    if (m_finalStatus == NERR_Success)
        return NERR_Success;
    *resumeHandle = 1;
    return ERROR_MORE_DATA;
}

void HelperShareSource::NetApiBufferFree(const ShareInfo2* buffer)
{
    if (buffer && buffer == m_infos.get())
        ClearRecords();
}

bool HelperShareSource::HostName(std::string& name)
{
    return SystemHostName(name);
}

ListingRequest HelperShareSource::RequestFor(const std::u16string& server) const
{
    ListingRequest request;
    request.server = Utf16ToUtf8(server);
    request.level = m_level;
    request.limit = m_maxRecords;
    request.fallbackAddress = m_fallback;
    if (!m_presentLogin) {
        request.credentials = ListingRequest::Credentials::OwnChoice;
    } else if (IsAnonymous(*m_presentLogin)) {
        request.credentials = ListingRequest::Credentials::Anonymous;
    } else {
        request.credentials = ListingRequest::Credentials::Password;
        request.login = *m_presentLogin;
    }
    return request;
}

void HelperShareSource::BeginCall()
{
    m_last = ShareCallStatus();
    m_last.called = true;
    m_last.level = m_level;
    m_finalStatus = NERR_Success;
    m_finalFailure = ShareFailure(ShareCause::None);
}

std::string HelperShareSource::RequestFrame(const std::u16string& server)
{
    ListingRequest request = RequestFor(server);
    m_last.credentials = request.credentials == ListingRequest::Credentials::Password
                             ? ShareCredentials::Password
                             : ShareCredentials::Anonymous;
    std::string frame = EncodeRequest(request);
    request.login.password.Clear();
    return frame;
}

void HelperShareSource::TakeEnd(const ListingEnd& end)
{
    m_last.status = end.status;
    m_last.cause = end.cause;
    m_last.ntStatus = end.ntStatus;
    m_last.refusedByCall = end.refusedByCall;
    m_last.reason = end.reason;
    m_last.credentials = end.credentials;
    m_finalStatus = end.cause == ShareCause::None ? NERR_Success : end.status;
    if (m_finalStatus == NERR_Success && end.cause != ShareCause::None)
        m_finalStatus = kErrorHelperFailed;
    m_finalFailure = ShareFailure(end.cause, end.ntStatus, end.atConnect);
    m_finalFailure.refusedByCall = end.refusedByCall;
    m_finalFailure.detail = end.detail;
}

void HelperShareSource::RunHelper(const std::u16string& server)
{
    BeginCall();
    std::string frame = RequestFrame(server);
    Fd ours;
    pid_t pid = -1;
    if (m_waiting) {
        ours.Reset(m_waiting->socket.Release());
        pid = std::exchange(m_waiting->pid, -1);
        m_waiting.reset();
    } else if (std::string why = StartHelper(m_helperPath, ours, pid); !why.empty()) {
        WipeString(frame);
        Failed(ShareCause::ClientFailed, std::move(why));
        return;
    }
    HelperProcess helper(pid);
    const bool sent = SendAll(ours.Get(), frame);
    WipeString(frame);
    shutdown(ours.Get(), SHUT_WR);

    ListingFrameReader reader(m_maxRecords, m_maxBytes);
    bool silent = false;
    const ListingFrameReader::Event event =
        ReadAnswer(ours.Get(), m_wait, m_silenceLimitMs, reader, m_records, silent);

    if (event == ListingFrameReader::Event::End) {
        helper.ReapWithin(m_wait, m_silenceLimitMs);
        TakeEnd(reader.End());
        return;
    }
    if (std::optional<HelperFault> cut = FaultOfCutAnswer(event, silent, m_silenceLimitMs)) {
        helper.Kill();
        Failed(cut->cause, std::move(cut->detail));
        return;
    }
    const int status = helper.ReapWithin(m_wait, m_silenceLimitMs);
    HelperFault fault =
        FaultOfEndedHelper(event, reader, status, helper.Killed(), sent, m_silenceLimitMs);
    Failed(fault.cause, std::move(fault.detail));
}
