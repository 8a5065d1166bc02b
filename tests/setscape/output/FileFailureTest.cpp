// SPDX-License-Identifier: GPL-3.0-or-later
// Saving into a read-only directory, onto a full file system and over a file
// that cannot be replaced: the error is reported in the system's words and
// the old file survives whole. Each case mounts a private tmpfs.
#include "TestFiles.h"
#include "engine/SpotRecord.h"
#include "output/AtomicFile.h"
#include "output/FileError.h"
#include "output/SavePicture.h"
#include "output/SpotFile.h"
#include "testsupport/MountNamespace.h"
#include "testsupport/RunProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/mount.h>

namespace fs = std::filesystem;

namespace {

// Eight bytes, too few for a 40-byte spot, so a readable old.spt would mean that the failed save
// had replaced it.
const std::vector<std::uint8_t> kOld{'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};

// Collects what went wrong inside the isolated child.
class Findings {
public:
    // Notes only failures, so an empty Text() means success, which is what Run compares the report
    // with. GoogleTest assertions are avoided in the child because their failures would be
    // recorded in its own memory and be lost to the parent.
    void Check(bool ok, const std::string& what)
    {
        if (!ok)
            m_text << what << "\n";
    }
    std::string Text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
};

// Calls f, which must throw FileError with errorNumber; records the outcome.
template <class F>
void ExpectFileError(Findings& findings, const std::string& what, int errorNumber, F f)
{
    // A FileError is judged by three things: its number, its text, which has to equal strerror for
    // the expected number, and what(), which has to contain that text. Returning normally counts
    // as a failure too. Another type of exception is not caught here.
    try {
        f();
        findings.Check(false, what + ": no error reported");
    } catch (const FileError& e) {
        findings.Check(e.errorNumber() == errorNumber,
                       what + ": errno " + std::to_string(e.errorNumber()) + ", wanted " +
                           std::to_string(errorNumber));
        findings.Check(e.osText() == std::strerror(errorNumber), what + ": text " + e.osText());
        findings.Check(std::string(e.what()).find(e.osText()) != std::string::npos,
                       what + ": what() lacks the system text");
    }
}

// setscape-render's exit status and what it printed.
std::pair<int, std::string> RunRender(const std::string& args)
{
    // The program's path is quoted here, but `args` reaches the shell as it stands, so callers put
    // quotes round their own paths. QM_BIN_DIR has to be set, as the result of getenv is appended
    // directly.
    std::string cmd = "'";
    cmd += std::getenv("QM_BIN_DIR");
    cmd += "/setscape-render' ";
    cmd += args;
    // Error messages go to standard error; joining it to standard output brings them into the
    // returned text.
    cmd += " 2>&1";
    const ShellOutput r = RunShellCommand(cmd);
    // A program ended by a signal gives -1, which cannot be mistaken for the exit status 1 the
    // tests expect.
    return {WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1, r.out};
}

// The mounting tests hand Run a body that prepares the file system, makes saves fail and returns
// its findings. The mount helpers return an empty string on success and a message otherwise; a
// body returns such a message at once, so a failed preparation is reported as a test failure.
class FileFailure : public TempDirTest {
protected:
    // Names the mount point only; MountTmpfs creates the directory.
    fs::path Mounted() const { return Path("mnt"); }

    // Mounts a tmpfs of `size` at Mounted() and puts the old files in it.
    static std::string MountTmpfs(const fs::path& at, const char* size)
    {
        // mount needs an existing directory to cover.
        fs::create_directories(at);
        const std::string opts = std::string("size=") + size + ",mode=0777";
        if (mount("tmpfs", at.c_str(), "tmpfs", 0, opts.c_str()) != 0)
            return std::string("mount tmpfs: ") + std::strerror(errno);
        // Written after the mount, since files put there earlier would be hidden beneath the
        // tmpfs.
        WriteBytes(at / "old.bmp", kOld);
        WriteBytes(at / "old.spt", kOld);
        return "";
    }

    // Mounts a small empty tmpfs over /proc, so that no /proc/self/fd path
    // names an open file.
    static std::string HideProc()
    {
        // This covers the whole of /proc for any process that shares the mount namespace, so it
        // belongs only in a body passed to Run.
        if (mount("tmpfs", "/proc", "tmpfs", 0, "size=4k") != 0)
            return std::string("hide /proc: ") + std::strerror(errno);
        return "";
    }

    // Bind-mounts file `p` over itself: a mount point cannot be renamed over.
    static std::string BindOverItself(const fs::path& p)
    {
        // The file keeps its contents and stays readable through the bind mount, so
        // OldFilesSurvive still works. Only a rename onto it fails, with EBUSY.
        if (mount(p.c_str(), p.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("bind mount: ") + std::strerror(errno);
        return "";
    }

    static void OldFilesSurvive(Findings& f, const fs::path& dir)
    {
        f.Check(FileBytes(dir / "old.bmp") == kOld, "old.bmp changed");
        f.Check(FileBytes(dir / "old.spt") == kOld, "old.spt changed");
    }

    // Runs `body` in a mount namespace of its own, so its mounts do not reach the rest of the
    // system.
    void Run(const std::function<std::string()>& body)
    {
        const IsolatedRun r = InPrivateMountNamespace(body);
        // A machine that does not allow such a namespace skips the test. Once the body has run,
        // whatever it reports is a failure.
        if (!r.ran)
            GTEST_SKIP() << "needs a private mount namespace: " << r.report;
        EXPECT_EQ(r.report, "");
    }

    // As a BMP this takes 256 x 256 x 3 = 196,608 bytes at 24 bits, or 262,144 at 32 bits, plus 54
    // bytes of headers. Either fits a tmpfs of 1m and neither fits one of 64k, so the mount size
    // decides whether space is the cause of failure.
    const std::vector<std::uint32_t> m_picture = std::vector<std::uint32_t>(256 * 256, 0xFF123456);
    PictureView Picture() const { return {256, 256, m_picture.data(), 256}; }
};

// A replaced file, a new file and a spot must each fail with EROFS, first through the functions
// and then through the tool.
TEST_F(FileFailure, ReadOnlyDirectory)
{
    const fs::path dir = Mounted();
    Run([&] {
        Findings f;
        if (std::string e = MountTmpfs(dir, "1m"); !e.empty())
            return e;
        // The mount is made read-only after the old files are in it; mounted that way from the
        // start, it could not have received them.
        if (mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return std::string("remount read-only: ") + std::strerror(errno);
        ExpectFileError(f, "bmp over old", EROFS, [&] {
            SavePictureAsBmp(Picture(), {0, 0, 256, 256}, dir / "old.bmp", true);
        });
        ExpectFileError(f, "new bmp", EROFS, [&] {
            SavePictureAsBmp(Picture(), {0, 0, 256, 256}, dir / "new.bmp", true);
        });
        ExpectFileError(f, "spot over old", EROFS, [&] {
            WriteSpotFile(dir / "old.spt", SpotRecord{1, 2, 3, 4, 5, 6});
        });
        OldFilesSurvive(f, dir);
        // The exact list of names rules out both new.bmp and a leftover temporary file.
        f.Check(EntriesOf(dir) == std::vector<std::string>{"old.bmp", "old.spt"}, "files added");
        f.Check(ReadSpotFile(dir / "old.spt").has_value() == false, "old.spt is 8 bytes");

        const auto [code, text] = RunRender("--size 64 '" + (dir / "old.bmp").string() + "'");
        f.Check(code == 1, "setscape-render exit " + std::to_string(code));
        f.Check(text.find(std::strerror(EROFS)) != std::string::npos, "render said: " + text);
        // Checked again because the tool has made its own attempt on old.bmp since the first
        // check.
        OldFilesSurvive(f, dir);
        return f.Text();
    });
}

// Space runs out while the data is being written, so old.bmp can survive only if the new data goes
// somewhere else first.
TEST_F(FileFailure, FullFileSystem)
{
    const fs::path dir = Mounted();
    Run([&] {
        Findings f;
        if (std::string e = MountTmpfs(dir, "64k"); !e.empty())
            return e;
        // 256 x 256 at 32 bits is 256 KiB, four times the file system.
        ExpectFileError(f, "bmp over old", ENOSPC, [&] {
            SavePictureAsBmp(Picture(), {0, 0, 256, 256}, dir / "old.bmp", false);
        });
        // 300 x 300 pixels take 270,000 bytes even at 24 bits, against the 65,536 of the file
        // system.
        const auto [code, text] = RunRender("--size 300 '" + (dir / "old.bmp").string() + "'");
        f.Check(code == 1, "setscape-render exit " + std::to_string(code));
        f.Check(text.find(std::strerror(ENOSPC)) != std::string::npos, "render said: " + text);
        OldFilesSurvive(f, dir);
        f.Check(EntriesOf(dir) == std::vector<std::string>{"old.bmp", "old.spt"},
                "a partial or temporary file is left");

        // Fill the rest; then even the 40 bytes of a spot do not fit.
        {
            std::FILE* filler = std::fopen((dir / "filler").c_str(), "wb");
            const std::vector<char> chunk(4096, 'x');
            // Adds 4096 bytes at a time until the file system refuses. The fflush sends each chunk
            // out of the stdio buffer, so the lack of space ends the loop instead of showing up in
            // fclose.
            while (filler && std::fwrite(chunk.data(), 1, chunk.size(), filler) == chunk.size() &&
                   std::fflush(filler) == 0) {
            }
            if (filler)
                std::fclose(filler);
        }
        ExpectFileError(f, "spot over old", ENOSPC, [&] {
            WriteSpotFile(dir / "old.spt", SpotRecord{1, 2, 3, 4, 5, 6});
        });
        OldFilesSurvive(f, dir);
        return f.Text();
    });
}

// Here the data fits, and the failure comes at the last step, when the finished file should take
// the old one's name.
TEST_F(FileFailure, ReplacementFails)
{
    const fs::path dir = Mounted();
    Run([&] {
        Findings f;
        if (std::string e = MountTmpfs(dir, "1m"); !e.empty())
            return e;
        // The bind mounts need the files to exist, so they follow MountTmpfs.
        for (const char* name : {"old.bmp", "old.spt"})
            if (std::string e = BindOverItself(dir / name); !e.empty())
                return e;
        ExpectFileError(f, "bmp over old", EBUSY, [&] {
            SavePictureAsBmp(Picture(), {0, 0, 256, 256}, dir / "old.bmp", true);
        });
        ExpectFileError(f, "spot over old", EBUSY, [&] {
            WriteSpotFile(dir / "old.spt", SpotRecord{1, 2, 3, 4, 5, 6});
        });
        OldFilesSurvive(f, dir);
        f.Check(EntriesOf(dir) == std::vector<std::string>{"old.bmp", "old.spt"},
                "a temporary file is left");
        return f.Text();
    });
}

// Needs no mount and runs directly in the test's folder. The child is a plain fork that writes
// data and dies before Commit.
TEST_F(FileFailure, WriterKilledBeforeCommitLeavesNothing)
{
    WriteBytes(Path("old.bmp"), kOld);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        AtomicFileWriter w(Path("old.bmp"));
        const std::vector<std::uint8_t> data(100000, 0x42);
        w.Write(data.data(), data.size());
        // SIGKILL cannot be caught, so no destructor gets to clean up. The folder stays unchanged
        // only if the unfinished file disappears together with the process that held it open.
        kill(getpid(), SIGKILL);
        // Keeps the child from going on into the rest of the test program if it were still alive;
        // the parent would then see an exit status and fail at WIFSIGNALED.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"old.bmp"});
    EXPECT_EQ(FileBytes(Path("old.bmp")), kOld);
}

TEST_F(FileFailure, WithoutUnnamedFilesANamedTemporaryFileServes)
{
    // With /proc hidden the writer cannot name an unnamed file and falls back
    // to a named temporary file; it must behave the same.
    const fs::path dir = Mounted();
    Run([&] {
        Findings f;
        if (std::string e = MountTmpfs(dir, "64k"); !e.empty())
            return e;
        if (std::string e = HideProc(); !e.empty())
            return e;
        const SpotRecord r{0.5, 0.25, -0.125, 0x7F123456, 0x00ABCDEF, 77};
        // The first write creates new.spt and the second replaces it, so the fallback is used both
        // with and without an old file. The 40 bytes fit easily in 64k.
        WriteSpotFile(dir / "new.spt", r);
        f.Check(ReadSpotFile(dir / "new.spt").has_value(), "new spot unreadable");
        WriteSpotFile(dir / "new.spt", r);
        ExpectFileError(f, "bmp over old", ENOSPC, [&] {
            SavePictureAsBmp(Picture(), {0, 0, 256, 256}, dir / "old.bmp", false);
        });
        // Done only now, after the picture has failed for lack of space, so that the last save
        // fails at the rename instead.
        if (std::string e = BindOverItself(dir / "old.spt"); !e.empty())
            return e;
        ExpectFileError(f, "spot over old", EBUSY, [&] { WriteSpotFile(dir / "old.spt", r); });
        OldFilesSurvive(f, dir);
        // new.spt is expected beside the old files because its two saves succeeded; a fourth name
        // would be a temporary file left by one of the failures.
        f.Check(EntriesOf(dir) == std::vector<std::string>{"new.spt", "old.bmp", "old.spt"},
                "a temporary file is left");
        return f.Text();
    });
}

TEST_F(FileFailure, AFailingCallDiscardsTheTemporaryFileBeforeTheWriterEnds)
{
    // With /proc hidden the temporary file has a name from the start. The
    // call that fails removes and closes it: while the writer still lives,
    // nothing is left in the folder, its space is free again and the writer
    // takes no more data.
    const fs::path dir = Mounted();
    Run([&] {
        Findings f;
        if (std::string e = MountTmpfs(dir, "64k"); !e.empty())
            return e;
        if (std::string e = HideProc(); !e.empty())
            return e;
        // Only old.spt becomes a mount point. old.bmp stays replaceable, so its case can fail for
        // no other reason than space.
        if (std::string e = BindOverItself(dir / "old.spt"); !e.empty())
            return e;
        // 256 KiB is four times the file system and fails for lack of space; 40 bytes fit, so that
        // case gets as far as the rename in Commit.
        const std::vector<std::uint8_t> tooBig(256 * 1024, 0x42), small(40, 0x42);
        struct Case {
            std::string what;
            const char* target;
            const std::vector<std::uint8_t>& data;
            int errorNumber;
        };
        const Case cases[] = {
            {"write onto a full file system", "old.bmp", tooBig, ENOSPC},
            {"rename over a mount point", "old.spt", small, EBUSY},
        };
        for (const Case& c : cases) {
            // The writer is declared outside the lambda so that it outlives the exception. Inside,
            // its destructor would run before the folder is looked at and could hide a file the
            // failing call had left.
            AtomicFileWriter w(dir / c.target);
            ExpectFileError(f, c.what, c.errorNumber, [&] {
                w.Write(c.data.data(), c.data.size());
                w.Commit();
            });
            f.Check(EntriesOf(dir) == std::vector<std::string>{"old.bmp", "old.spt"},
                    c.what + ": a temporary file is left while the writer lives");
            // EBADF is the error for a closed descriptor, so a later write is refused instead of
            // starting a new file. The 40 bytes would have fitted, which excludes a second ENOSPC.
            ExpectFileError(f, c.what + ", then a write", EBADF,
                            [&] { w.Write(small.data(), small.size()); });
        }
        OldFilesSurvive(f, dir);
        return f.Text();
    });
}

}  // namespace
