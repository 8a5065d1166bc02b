// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/AtomicFile.h"

#include "output/FileError.h"

#include "TemporaryNames.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const fs::path& path, int errorNumber)
{
    throw FileError(path.string(), errorNumber);
}

// The kind of a file that is neither regular nor a folder, as a message
// names it.
const char* KindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a file";
}

// Refuses what is not a regular file: a folder as EISDIR, anything else
// with the kind it is.
void RequireRegular(const fs::path& path, mode_t mode)
{
    if (S_ISREG(mode))
        return;
    if (S_ISDIR(mode))
        Fail(path, EISDIR);
    throw FileError(path.string(), EINVAL,
                    std::string("Not a regular file (") + KindOf(mode) + ")");
}

// Opens `path` for reading without waiting (a pipe's open() would wait for
// a writer, a terminal's read for a line) and refuses anything but a
// regular file before a byte is read.
int OpenRegularForReading(const fs::path& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd < 0) {
        const int e = errno;
        // A socket cannot be opened at all (ENXIO): say what it is.
        if (stat(path.c_str(), &st) == 0)
            RequireRegular(path, st.st_mode);
        Fail(path, e);
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = errno;
        close(fd);
        if (st.st_mode == 0)
            Fail(path, e);
        RequireRegular(path, st.st_mode);
    }
    return fd;
}

// The file the bytes end up in: the target, or what a symbolic link there
// points to (resolved relative to the link's directory).
fs::path FinalPath(const fs::path& target)
{
    fs::path p = target;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec)))
            return p;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec)
            return p;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p;
}

// The descriptor of this process that `target` leads to through links:
// /dev/stdout, /dev/fd/N and /proc/self/fd/N (or /proc/PID/fd/N of this
// process) name an open file, not a path, even where the link's text looks
// like one ("/tmp/out (deleted)", "pipe:[12]"). -1 for any other target.
int DescriptorLinkedTo(const fs::path& target)
{
    const std::string self = "/proc/" + std::to_string(getpid()) + "/fd/";
    fs::path p = target;
    for (int hops = 0; hops < 40; ++hops) {
        const std::string text = p.lexically_normal().string();
        for (const std::string& prefix : {std::string("/proc/self/fd/"), self}) {
            if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::string digits = text.substr(prefix.size());
            if (digits.size() < 10 && digits.find_first_not_of("0123456789") == std::string::npos)
                return std::stoi(digits);
        }
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec)))
            return -1;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec)
            return -1;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return -1;
}

// The folder that holds a file, "." for a bare name.
fs::path FolderOf(const fs::path& file)
{
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// A device or a pipe: anything there that is neither a regular file nor a
// folder (a link followed). Such a target is written in place, never
// replaced by a file.
bool IsWrittenInPlace(const fs::path& target)
{
    struct stat st {};
    return stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// Holds SIGPIPE back while a pipe is written, so that a reader that has
// gone shows as EPIPE instead of ending the program.
class PipeSignalBlock {
public:
    explicit PipeSignalBlock(bool active) : m_active(active)
    {
        if (!m_active)
            return;
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_set, &m_old);
    }
    ~PipeSignalBlock()
    {
        if (!m_active)
            return;
        if (!sigismember(&m_old, SIGPIPE)) {
            const timespec none{};
            while (sigtimedwait(&m_set, nullptr, &none) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    PipeSignalBlock(const PipeSignalBlock&) = delete;
    PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;

private:
    bool m_active;
    sigset_t m_set{};
    sigset_t m_old{};
};

// Whether a writer tries an unnamed file (O_TMPFILE) first.
bool g_unnamedTemporaries = true;

mode_t CurrentUmask()
{
    const mode_t m = umask(0);
    umask(m);
    return m;
}

}  // namespace

std::vector<std::uint8_t> ReadFilePrefix(const fs::path& path, std::size_t count)
{
    const int fd = OpenRegularForReading(path);
    std::vector<std::uint8_t> bytes(count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = read(fd, bytes.data() + got, count - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            close(fd);
            Fail(path, e);
        }
        if (n == 0)
            break;
        got += (std::size_t)n;
    }
    close(fd);
    bytes.resize(got);
    return bytes;
}

AtomicFileWriter::AtomicFileWriter(const fs::path& target)
    : m_target(target), m_final(FinalPath(target)), m_dir(FolderOf(m_final))
{
    m_leaf = TemporaryNamePrefix();

    // Standard output and its kin: written through a copy of the
    // descriptor, at its offset and with its flags (appending, say), as
    // any program writes its output; never replaced by a new file.
    if (const int linked = DescriptorLinkedTo(m_target); linked >= 0) {
        m_fd = fcntl(linked, F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0)
            DiscardAndFail(errno);
        m_inPlace = true;
        return;
    }
    // A folder cannot be replaced by a file: say so now, not after the data.
    struct stat st {};
    const bool exists = stat(m_final.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        Fail(m_target, EISDIR);
    if (IsWrittenInPlace(m_target)) {
        OpenInPlace();
        return;
    }

    // A file its owner made read-only, or one this user may not write, is
    // not replaced behind the permissions through the directory.
    if (exists && faccessat(AT_FDCWD, m_final.c_str(), W_OK, AT_EACCESS) != 0)
        Fail(m_target, errno);

    // What killed saves of this host left here goes first.
    RemoveLeftoverTemporaries(m_dir);
    // An unnamed file first: if the process dies before Commit, nothing is
    // left behind. It gets its name through /proc when it is complete.
    if (g_unnamedTemporaries && access("/proc/self/fd", X_OK) == 0)
        m_fd = open(m_dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        std::string temp = (m_dir / (m_leaf + "XXXXXX")).string();
        m_fd = mkostemp(temp.data(), O_CLOEXEC);
        if (m_fd < 0)
            Fail(m_target, errno);
        m_temp = temp;
    }

    const mode_t mode =
        exists && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (fchmod(m_fd, mode) != 0)
        DiscardAndFail(errno);
}

void AtomicFileWriter::OpenInPlace()
{
    // A pipe without a reader fails at once (ENXIO) instead of waiting for
    // one; once open, writes block as they would on any pipe.
    m_fd = open(m_target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0 || fcntl(m_fd, F_SETFL, 0) != 0)
        DiscardAndFail(errno);
    m_inPlace = true;
}

AtomicFileWriter::~AtomicFileWriter()
{
    Discard();
}

void AtomicFileWriter::Discard() noexcept
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        unlink(m_temp.c_str());
        m_temp.clear();
    }
}

void AtomicFileWriter::DiscardAndFail(int errorNumber)
{
    Discard();
    Fail(m_target, errorNumber);
}

void AtomicFileWriter::NameUnnamedFile()
{
    std::string proc = "/proc/self/fd/";
    proc += std::to_string(m_fd);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        const unsigned salt = (unsigned)getpid() * 2654435761u ^ (unsigned)time(nullptr);
        std::snprintf(suffix, sizeof suffix, "%06x", (salt + ++counter * 40503u) & 0xFFFFFFu);
        const std::string name = (m_dir / (m_leaf + suffix)).string();
        if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_temp = name;
            return;
        }
        if (errno != EEXIST)
            DiscardAndFail(errno);
    }
    DiscardAndFail(EEXIST);
}

void AtomicFileWriter::Write(const void* data, std::size_t size)
{
    if (m_fd < 0)
        Fail(m_target, EBADF);
    const PipeSignalBlock pipeSignal(m_inPlace);
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            DiscardAndFail(errno);
        }
        p += n;
        size -= (std::size_t)n;
    }
}

void AtomicFileWriter::Commit()
{
    if (m_fd < 0)
        Fail(m_target, EBADF);
    if (m_inPlace) {
        CloseInPlace();
        return;
    }
    if (fsync(m_fd) != 0)
        DiscardAndFail(errno);
    if (m_temp.empty())
        NameUnnamedFile();
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0)
        DiscardAndFail(errno);
    if (rename(m_temp.c_str(), m_final.c_str()) != 0)
        DiscardAndFail(errno);
    m_temp.clear();
    // The rename itself reaches the disk with the directory.
    const int dfd = open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}

void AtomicFileWriter::CloseInPlace()
{
    // Nothing to rename or remove: the bytes are already where they go.
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0)
        Fail(m_target, errno);
}

void UseUnnamedTemporaries(bool use)
{
    g_unnamedTemporaries = use;
}

void WriteFileAtomically(const fs::path& path, const void* data, std::size_t size)
{
    AtomicFileWriter w(path);
    w.Write(data, size);
    w.Commit();
}
