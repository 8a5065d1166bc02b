// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// POSIX file access for spots and pictures. Reads are plain; writes go to a
// temporary file in the target's directory, are flushed to the disk and then
// renamed over the target, so a failed write never leaves a partial file in
// place of the old one. Every failure throws FileError naming the target.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Up to `count` bytes from the start of the file; fewer when the file is
// shorter. The rest of the file is never read. Only a regular file is
// read: a folder throws EISDIR, and a pipe, a socket or a device throws at
// once (EINVAL, "Not a regular file (a pipe)"), before anything is read.
std::vector<std::uint8_t> ReadFilePrefix(const std::filesystem::path& path, std::size_t count);

// A file written in pieces and put in place by Commit. Until Commit the
// data sit in an unnamed file of the target's directory (a named temporary
// file where the file system has no unnamed ones, or /proc is missing:
// .setscape-tmp-HOST-PID-STARTTIME-XXXXXX, the same name an unnamed file
// gets just before its rename). Each writer first removes the named
// temporary files in that directory that processes of this host and user
// left when they were killed; a file of a process that still runs, of
// another host or of any other name is never touched. Destroying an
// uncommitted writer removes it and leaves the target as it was. A new
// file gets the mode 0666 less the umask, a replaced file keeps its mode; a
// symbolic link as target is followed, not replaced. A device or a pipe as
// target is written in place (a pipe needs a reader). A folder, or a
// file this user may not write, is refused at construction.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::filesystem::path& target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(const void* data, std::size_t size);
    // Flushes, closes and renames the temporary file over the target.
    void Commit();

private:
    // A device or a pipe: opened for writing where it is, no temporary file.
    void OpenInPlace();
    void CloseInPlace();
    void Discard() noexcept;
    // Discard, then throw FileError for errorNumber (taken before Discard
    // can change errno).
    [[noreturn]] void DiscardAndFail(int errorNumber);
    void NameUnnamedFile();

    std::filesystem::path m_target;  // as the caller named it, for messages
    std::filesystem::path m_final;   // where the file is put (a link followed)
    std::filesystem::path m_dir;     // the folder of m_final
    std::string m_leaf;              // the temporary name without its random part
    std::filesystem::path m_temp;    // empty while the file has no name
    int m_fd = -1;
    bool m_inPlace = false;  // a device or pipe, written where it is
};

// Whether writers try an unnamed file first (the default). False makes them
// behave as on a file system without O_TMPFILE, for the tests of the named
// fallback.
void UseUnnamedTemporaries(bool use);

// Writes `size` bytes as the whole new content of `path`.
void WriteFileAtomically(const std::filesystem::path& path, const void* data, std::size_t size);
