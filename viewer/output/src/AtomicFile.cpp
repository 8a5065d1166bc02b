#include "output/AtomicFile.h"

#include "output/FileError.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const fs::path& path, int errorNumber)
{
    throw FileError(path.string(), errorNumber);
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

mode_t CurrentUmask()
{
    const mode_t m = umask(0);
    umask(m);
    return m;
}

}  // namespace

std::vector<std::uint8_t> ReadFilePrefix(const fs::path& path, std::size_t count)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail(path, errno);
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
    : m_target(target), m_final(FinalPath(target))
{
    const fs::path dir = m_final.parent_path().empty() ? fs::path(".") : m_final.parent_path();
    std::string leaf = ".";
    leaf += m_final.filename().string();
    leaf += ".XXXXXX";
    std::string name = (dir / leaf).string();
    m_fd = mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        Fail(m_target, errno);
    m_temp = name;

    struct stat st{};
    const mode_t mode = stat(m_final.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                            ? (st.st_mode & 07777)
                            : (0666 & ~CurrentUmask());
    if (fchmod(m_fd, mode) != 0) {
        const int e = errno;
        Discard();
        Fail(m_target, e);
    }
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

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

void AtomicFileWriter::Write(const void* data, std::size_t size)
{
    if (m_fd < 0)
        Fail(m_target, EBADF);
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            Discard();
            Fail(m_target, e);
        }
        p += n;
        size -= (std::size_t)n;
    }
}

void AtomicFileWriter::Commit()
{
    if (m_fd < 0)
        Fail(m_target, EBADF);
    if (fsync(m_fd) != 0) {
        const int e = errno;
        Discard();
        Fail(m_target, e);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0) {
        const int e = errno;
        Discard();
        Fail(m_target, e);
    }
    if (rename(m_temp.c_str(), m_final.c_str()) != 0) {
        const int e = errno;
        Discard();
        Fail(m_target, e);
    }
    m_temp.clear();
    // The rename itself reaches the disk with the directory.
    const fs::path dir = m_final.parent_path().empty() ? fs::path(".") : m_final.parent_path();
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}

void WriteFileAtomically(const fs::path& path, const void* data, std::size_t size)
{
    AtomicFileWriter w(path);
    w.Write(data, size);
    w.Commit();
}
