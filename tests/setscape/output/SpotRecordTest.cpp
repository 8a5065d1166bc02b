// SPDX-License-Identifier: GPL-3.0-or-later
// The spot record's 40 bytes, the six values it carries into a render state,
// and spot files on disk (short files, long files, errors).
#include "engine/SpotRecord.h"
#include "TestFiles.h"
#include "engine/Grid.h"
#include "output/AtomicFile.h"
#include "output/FileError.h"
#include "output/SpotFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Checks the 40-byte spot record in memory first and then on its way through files. A record goes
// from a RenderState through SpotRecordFrom and WriteSpotFile to disk and comes back through
// ReadSpotFile and ApplySpotRecord; Picture draws a state so that two of them can be compared by
// their pixels. The file tests run in a temporary folder, and several compare its whole listing to
// show that a save leaves no temporary file. Later tests put pipes, sockets, devices and read-only
// files in the path, or kill a save half way. The umask and the kind of temporary file are
// process-wide, so tests that change them set them back.
std::vector<std::uint32_t> Picture(const RenderState& st)
{
    const GridRequest r = GridRequestFrom(st);
    std::vector<std::uint32_t> px((std::size_t)r.size * r.size);
    RenderGridLiteral(r, WholeGrid(r, px.data()));
    return px;
}

TEST(SpotRecord, FullViewWithDefaultSettingsIsTheGivenBytes)
{
    RenderState st;  // the full view with the default settings
    UpdateColorSteps(st);
    // The double 2.0 is 0x4000000000000000, so in little-endian order its one non-zero byte comes
    // last; 200 is 0xC8.
    const SpotBytes expected{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,  // scale 2.0
                             0,    0,    0,    0,    0,    0,    0,    0,
                             0,    0,    0,    0,    0,    0,    0,    0,      // centre 0, 0
                             0x40, 0x00, 0x40, 0x00, 0xC0, 0xC0, 0xC0, 0x00,   // in, out
                             0xC8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // 200, padding
    EXPECT_EQ(EncodeSpotRecord(SpotRecordFrom(st)), expected);
}

TEST(SpotRecord, FieldsSitAtTheirOffsetsLittleEndian)
{
    const SpotRecord r{-0.75, 0.1, -1.0e-300, 0x7F123456, 0x80FEDCBA, -2};
    const SpotBytes b = EncodeSpotRecord(r);
    // Builds the number from its highest byte down, so the result does not depend on the byte
    // order of the machine running the test.
    auto u64 = [&](int at) {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | b[at + i];
        return v;
    };
    EXPECT_EQ(u64(0), std::bit_cast<std::uint64_t>(-0.75));
    EXPECT_EQ(u64(8), std::bit_cast<std::uint64_t>(0.1));
    EXPECT_EQ(u64(16), std::bit_cast<std::uint64_t>(-1.0e-300));
    EXPECT_EQ(b[24], 0x56);  // red byte of 0x7F123456 first
    EXPECT_EQ(b[27], 0x7F);  // high byte kept
    EXPECT_EQ(b[28], 0xBA);
    EXPECT_EQ(b[31], 0x80);
    EXPECT_EQ(b[32], 0xFE);  // -2
    EXPECT_EQ(b[35], 0xFF);
    // The four bytes after the limit are written as zeros, so equal records give equal bytes.
    for (int i = 36; i < 40; ++i)
        EXPECT_EQ(b[i], 0) << i;
}

TEST(SpotRecord, DecodeIgnoresThePadding)
{
    const SpotRecord r{1.5, -0.25, 0.125, 0x7F123456, 0x00ABCDEF, 1234};
    SpotBytes b = EncodeSpotRecord(r);
    // Marks the first and the last padding byte, the two ends of the range 36 to 39.
    b[36] = 0xAA;
    b[39] = 0x55;
    // Comparing the encoded forms covers all six values by their bits and also shows that the
    // marks do not come back out.
    EXPECT_EQ(EncodeSpotRecord(DecodeSpotRecord(b)), EncodeSpotRecord(r));
}

TEST(SpotRecord, ApplySetsTheSixValuesAndTheColourStepsOnly)
{
    RenderState st;
    // The record carries none of these four values; they are checked again at the end to show that
    // applying it left them alone.
    st.m_size = 129;
    st.m_halfSize = 64;
    st.m_zoomRate = 7;
    st.m_force24 = 0;
    UpdateColorSteps(st);
    ApplySpotRecord(st, {0.5, -0.5, 0.25, 0x7F123456, 0x00ABCDEF, 10});
    EXPECT_EQ(st.m_scale, 0.5);
    EXPECT_EQ(st.m_centerX, -0.5);
    EXPECT_EQ(st.m_centerY, 0.25);
    EXPECT_EQ(st.m_inColor, 0x7F123456u);
    EXPECT_EQ(st.m_outColor, 0x00ABCDEFu);
    EXPECT_EQ(st.m_maxIter, 10);
    // The steps depend on both colours and the limit, so stale steps from the UpdateColorSteps
    // call above would show here.
    const ColorSteps s = ComputeColorSteps(0x7F123456, 0x00ABCDEF, 10);
    EXPECT_EQ(st.m_stepR, s.r);
    EXPECT_EQ(st.m_stepG, s.g);
    EXPECT_EQ(st.m_stepB, s.b);
    EXPECT_TRUE(st.m_noPicture);
    EXPECT_EQ(st.m_size, 129);
    EXPECT_EQ(st.m_halfSize, 64);
    EXPECT_EQ(st.m_zoomRate, 7);
    EXPECT_EQ(st.m_force24, 0);
}

TEST(SpotRecord, MaxIterationsZeroDrawsAllOutColor)
{
    RenderState st;
    st.m_size = 128;
    st.m_halfSize = 64;
    // The colour steps are also derived with a limit of 0 here, so the case covers that
    // calculation as well as the drawing.
    ApplySpotRecord(st, {2.0, 0.0, 0.0, 0x7F123456, 0x00ABCDEF, 0});
    for (std::uint32_t c : Picture(st))
        ASSERT_EQ(c, 0x00ABCDEFu);
}

class SpotFile : public TempDirTest {};

TEST_F(SpotFile, SaveThenLoadRestoresTheValuesBitForBitAndThePicture)
{
    // A quiet NaN with a payload in its low bits: a save that went through text or made NaNs
    // uniform would lose the payload.
    const double nan = std::bit_cast<double>(0x7FF80000DEADBEEFull);
    const double negZero = -0.0;
    struct Case {
        SpotRecord r;
    } cases[] = {
        {{-0.0123456789, -0.743643887037151, 0.131825904205330, 0x7F123456, 0xFF00FF80, 777}},
        {{nan, negZero, std::numeric_limits<double>::infinity(), 0xFFFFFFFF, 0, -5}},
        {{std::numeric_limits<double>::denorm_min(), 1e308, -1e-308, 0x00000001, 0x01000000,
          std::numeric_limits<std::int32_t>::max()}},
    };
    for (const Case& c : cases) {
        RenderState saved;
        // The record holds no size, so both states get the same one by hand before they are drawn;
        // m_halfSize has to be half of m_size.
        saved.m_size = 128;
        saved.m_halfSize = 64;
        ApplySpotRecord(saved, c.r);
        // The record is taken back out of the state, so SpotRecordFrom is part of the round trip
        // too.
        WriteSpotFile(Path("a.spt"), SpotRecordFrom(saved));
        EXPECT_EQ(FileBytes(Path("a.spt")).size(), 40u);

        RenderState loaded;
        loaded.m_size = 128;
        loaded.m_halfSize = 64;
        const auto r = ReadSpotFile(Path("a.spt"));
        ASSERT_TRUE(r);
        ApplySpotRecord(loaded, *r);
        // The doubles are compared as bit patterns because a NaN is not equal to itself and -0.0
        // is equal to 0.0 under ==.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(loaded.m_scale),
                  std::bit_cast<std::uint64_t>(saved.m_scale));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(loaded.m_centerX),
                  std::bit_cast<std::uint64_t>(saved.m_centerX));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(loaded.m_centerY),
                  std::bit_cast<std::uint64_t>(saved.m_centerY));
        EXPECT_EQ(loaded.m_inColor, saved.m_inColor);
        EXPECT_EQ(loaded.m_outColor, saved.m_outColor);
        EXPECT_EQ(loaded.m_maxIter, saved.m_maxIter);
        // The third case has the largest 32-bit limit and is not drawn. The limits 777 and -5 are
        // both below the bound, so those pictures are compared.
        if (saved.m_maxIter < 100000) {  // the picture itself, where it is cheap
            EXPECT_EQ(Picture(loaded), Picture(saved));
        }
    }
}

TEST_F(SpotFile, FileLengthsDecideValidity)
{
    const SpotBytes bytes = EncodeSpotRecord({0.5, -1.25, 0.375, 0x7F123456, 0x00ABCDEF, 99});
    // 39 and 40 lie on either side of the record's length; 41 and 4096 show that bytes after the
    // record do no harm.
    struct Case {
        std::size_t length;
        bool valid;
    } cases[] = {{0, false}, {1, false}, {39, false}, {40, true}, {41, true}, {4096, true}};
    for (const Case& c : cases) {
        // The filler differs from the zero padding and from the record, so bytes taken from the
        // wrong place would show in the comparison.
        std::vector<std::uint8_t> content(c.length, 0xEE);
        // The smaller of the two lengths keeps the copy inside `content` when the file is shorter
        // than a record.
        std::copy_n(bytes.begin(), std::min<std::size_t>(c.length, 40), content.begin());
        WriteBytes(Path("f.spt"), content);
        // A file that is too short gives an empty result rather than an exception; FileError is
        // kept for files that cannot be opened or read.
        const auto r = ReadSpotFile(Path("f.spt"));
        ASSERT_EQ(r.has_value(), c.valid) << c.length;
        if (r) {
            EXPECT_EQ(EncodeSpotRecord(*r), bytes) << c.length;
        }
    }
}

TEST_F(SpotFile, OpenAndReadErrorsCarryTheSystemsText)
{
    // ENOENT comes from the open itself. Linux lets a directory be opened for reading, so EISDIR
    // belongs to a later step.
    struct Case {
        const char* name;
        int errorNumber;
    } cases[] = {{"missing.spt", ENOENT}, {"", EISDIR}};  // "" is the directory itself
    for (const Case& c : cases) {
        const auto path = Path(c.name);
        try {
            ReadSpotFile(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const FileError& e) {
            EXPECT_EQ(e.errorNumber(), c.errorNumber);
            EXPECT_EQ(e.osText(), std::string(std::strerror(c.errorNumber)));
            EXPECT_NE(std::string(e.what()).find(e.osText()), std::string::npos);
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos);
        }
    }
}

TEST_F(SpotFile, APipeASocketOrADeviceIsRefusedAtOnce)
{
    // Only a regular file is a spot. A pipe, with or without a writer, a
    // socket and a device are refused before a byte is read (/dev/zero
    // would give a spot of zeros) and without waiting for a writer or for
    // data. A link to one is followed.
    ASSERT_EQ(mkfifo(Path("pipe.spt").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(Path("written.spt").c_str(), 0600), 0);
    // Opening a FIFO for both reading and writing does not wait for another process on Linux, and
    // the descriptor keeps a writer present until the end of the test.
    const int writer = open(Path("written.spt").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const SpotBytes record = EncodeSpotRecord({0.5, -1.25, 0.375, 0x7F123456, 0x00ABCDEF, 99});
    // With 17 of 40 bytes in the pipe and the writer still open, code that read on would wait for
    // the other 23.
    ASSERT_EQ(write(writer, record.data(), 17), 17);  // the rest never comes
    const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array, so the path of the temporary folder has to fit in it;
    // snprintf would cut a longer one and the socket would get another name.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Path("socket.spt").c_str());
    // bind alone creates the socket's entry in the folder; nobody has to listen on it.
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_symlink("/dev/zero", Path("zero.spt"));
    struct Case {
        std::string name;
        const char* kind;
    } cases[] = {{"pipe.spt", "a pipe"},
                 {"written.spt", "a pipe"},
                 {"socket.spt", "a socket"},
                 {"zero.spt", "a device"}};
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        try {
            ReadSpotFile(Path(c.name));
            ADD_FAILURE() << c.name << " was read";
        } catch (const FileError& e) {
            // The whole message is compared, so it must name the path as given, here the link's
            // own name and not /dev/zero.
            EXPECT_EQ(std::string(e.what()),
                      Path(c.name).string() + ": Not a regular file (" + c.kind + ")");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
    }
    close(sock);
    close(writer);
}

TEST_F(SpotFile, SaveReplacesAWholeLongerFileAndKeepsItsMode)
{
    // Longer than a record on purpose: writing over the start of the file would leave 60 old bytes
    // behind.
    WriteBytes(Path("s.spt"), std::vector<std::uint8_t>(100, 0x11));
    // 0640 is neither the 0600 that temporary files usually start with nor the 0644 that a umask
    // of 022 gives, so only a copied mode passes.
    std::filesystem::permissions(Path("s.spt"), std::filesystem::perms(0640));
    const SpotRecord r{0.5, 0.0, 0.0, 1, 2, 3};
    WriteSpotFile(Path("s.spt"), r);
    const auto bytes = FileBytes(Path("s.spt"));
    const SpotBytes expected = EncodeSpotRecord(r);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(expected.begin(), expected.end()));
    EXPECT_EQ(std::filesystem::status(Path("s.spt")).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"s.spt"}) << "temporary file left";
}

TEST_F(SpotFile, ANewFileGetsReadAndWriteForAllLessTheUmask)
{
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        // A file left from the previous round would keep its own mode and hide the effect of the
        // new mask.
        std::filesystem::remove(Path("n.spt"));
        // The umask belongs to the whole process, so it is set back right after the save.
        const mode_t old = umask(mask);
        WriteSpotFile(Path("n.spt"), {0.5, 0.0, 0.0, 1, 2, 3});
        umask(old);
        // The masks 022, 077 and 002 give 0644, 0600 and 0664.
        EXPECT_EQ(std::filesystem::status(Path("n.spt")).permissions(),
                  std::filesystem::perms(0666 & ~mask))
            << std::oct << mask;
    }
}

TEST_F(SpotFile, APipeOrADeviceIsWrittenIntoNotReplaced)
{
    const SpotRecord r{0.5, -1.25, 0.375, 0x7F123456, 0x00ABCDEF, 99};
    const SpotBytes bytes = EncodeSpotRecord(r);
    ASSERT_EQ(mkfifo(Path("pipe.spt").c_str(), 0600), 0);

    // Without a reader: an error at once, not a wait for one.
    try {
        WriteSpotFile(Path("pipe.spt"), r);
        ADD_FAILURE() << "no error for a pipe without a reader";
    } catch (const FileError& e) {
        // ENXIO is what a non-blocking open for writing returns when a FIFO has no reader.
        EXPECT_EQ(e.errorNumber(), ENXIO);
    }

    std::vector<std::uint8_t> received;
    // The open in this thread waits until a writer comes, and the loop then reads until the writer
    // has closed the pipe.
    std::thread reader([&] {
        const int fd = open(Path("pipe.spt").c_str(), O_RDONLY | O_CLOEXEC);
        std::uint8_t buf[64];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
            received.insert(received.end(), buf, buf + n);
        close(fd);
    });
    bool written = false;
    // The thread may not have reached its open yet, so a save that finds no reader is tried again,
    // up to 500 times with 2 ms between tries, about one second.
    for (int i = 0; i < 500 && !written; ++i) {
        try {
            WriteSpotFile(Path("pipe.spt"), r);
            written = true;
        } catch (const FileError& e) {
            // Only a missing reader is worth another try; other errors end the test.
            if (e.errorNumber() != ENXIO)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The thread fills `received` without a lock, so it may be looked at only after the join.
    reader.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(received, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_TRUE(std::filesystem::is_fifo(Path("pipe.spt")));

    // A reader that leaves early: an error, and the program lives on.
    std::thread quitter([&] {
        const int fd = open(Path("pipe.spt").c_str(), O_RDONLY | O_CLOEXEC);
        std::uint8_t buf[10];
        (void)!read(fd, buf, sizeof buf);
        close(fd);
    });
    // 1 MiB is far more than a pipe holds by default on Linux (64 KiB), so the writer is still
    // busy when the reader leaves after 10 bytes. A 40-byte record would fit in the pipe and the
    // write would succeed.
    const std::vector<std::uint8_t> big(1 << 20, 0x42);
    int error = 0;
    for (int i = 0; i < 500; ++i) {
        try {
            // Called directly because WriteSpotFile writes no more than a record's 40 bytes.
            WriteFileAtomically(Path("pipe.spt"), big.data(), big.size());
        } catch (const FileError& e) {
            error = e.errorNumber();
            if (error == ENXIO) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
        }
        // Reached after a success, which leaves `error` at 0, and after errors other than ENXIO; a
        // missing reader goes round again.
        break;
    }
    quitter.join();
    // Writing to a pipe without readers raises SIGPIPE, which by default ends the process. Getting
    // as far as this check with EPIPE means that the signal did not.
    EXPECT_EQ(error, EPIPE);
    EXPECT_TRUE(std::filesystem::is_fifo(Path("pipe.spt")));

    // A null device made here (only root may make one).
    if (mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        WriteSpotFile(Path("null"), r);
        EXPECT_TRUE(std::filesystem::is_character_file(Path("null")));
    }
    // As root the folder holds pipe.spt and null, for other users pipe.spt alone.
    EXPECT_EQ(DirectoryEntries().size(), geteuid() == 0 ? 2u : 1u) << "a temporary file is left";
}

TEST_F(SpotFile, AFileThatMayNotBeWrittenIsNotReplaced)
{
    // A read-only file in a folder anyone may write. Root may write any
    // file, so as root the save runs as the user nobody.
    std::filesystem::permissions(Path(""), std::filesystem::perms(0777));
    WriteBytes(Path("ro.spt"), {'o', 'l', 'd'});
    // Replacing a file by a rename needs write permission on the folder only, so the save has to
    // consult the file's own mode to refuse.
    std::filesystem::permissions(Path("ro.spt"), std::filesystem::perms(0444));
    // Root rights given up for good cannot be taken back, so the save runs in a child and the test
    // process keeps its user.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group has to change first, since after setuid the process no longer has the right to
        // change it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        try {
            WriteSpotFile(Path("ro.spt"), {0.5, 0.0, 0.0, 1, 2, 3});
        } catch (const FileError& e) {
            // The child leaves through _exit on its expected paths, so it does not go on to run
            // the remaining tests. The exit code carries the result to the parent.
            _exit(e.errorNumber() == EACCES ? 0 : 2);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaced, 2: another error, 3: no user nobody";
    EXPECT_EQ(FileBytes(Path("ro.spt")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"ro.spt"});
}

TEST_F(SpotFile, SaveIntoAMissingDirectoryFailsWithItsText)
{
    try {
        WriteSpotFile(Path("no/such/dir/x.spt"), {});
        ADD_FAILURE();
    } catch (const FileError& e) {
        EXPECT_EQ(e.errorNumber(), ENOENT);
        // The error names the file the caller asked for, not a temporary file or the missing
        // folder.
        EXPECT_EQ(e.path(), Path("no/such/dir/x.spt").string());
    }
}

TEST_F(SpotFile, SaveThroughASymbolicLinkWritesTheLinkedFile)
{
    WriteBytes(Path("real.spt"), {1, 2, 3});
    // A relative link target is looked up from the folder of the link, so it finds real.spt
    // whatever the current directory is.
    std::filesystem::create_symlink("real.spt", Path("link.spt"));
    WriteSpotFile(Path("link.spt"), {0.5, 0.0, 0.0, 1, 2, 3});
    // A rename onto the link's own path would put a regular file in its place and leave real.spt
    // at 3 bytes, so both ends are checked.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.spt")));
    EXPECT_EQ(FileBytes(Path("real.spt")).size(), 40u);
}

// Writes with the named temporary file that file systems without O_TMPFILE
// get, for as long as it lives.
class NamedTemporaries {
public:
    // The switch acts on the whole process, so saves made anywhere in it use named files while the
    // object lives.
    NamedTemporaries() { UseUnnamedTemporaries(false); }
    // Sets the switch to true whatever it was before, so two of these objects should not overlap.
    ~NamedTemporaries() { UseUnnamedTemporaries(true); }
    // A copy would turn unnamed files back on when it was destroyed, while the first object was
    // still in use.
    NamedTemporaries(const NamedTemporaries&) = delete;
    NamedTemporaries& operator=(const NamedTemporaries&) = delete;
};

// The entries of `dir` that `before` did not hold.
std::vector<std::string> NewEntries(const std::filesystem::path& dir,
                                    const std::vector<std::string>& before)
{
    std::vector<std::string> added;
    for (const std::string& name : EntriesOf(dir))
        if (std::find(before.begin(), before.end(), name) == before.end())
            added.push_back(name);
    return added;
}

// The temporary file a save killed with SIGKILL before its commit leaves.
std::string KilledSavesLeftover(const std::filesystem::path& target)
{
    // Listed before the fork, so whatever appears afterwards is the child's work.
    const std::vector<std::string> before = EntriesOf(target.parent_path());
    int ready[2];
    if (pipe(ready) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        // The writer is never committed, so the target does not appear, only the temporary file.
        AtomicFileWriter w(target);
        w.Write("partial", 7);
        (void)!write(ready[1], "w", 1);
        // pause returns after a handled signal, so the loop keeps the writer alive until the kill.
        for (;;)
            pause();
    }
    char byte = 0;
    // Without this close, a child that died before its byte would leave the read below waiting
    // instead of giving end of file.
    close(ready[1]);
    // The child sends its byte after its write, so once it arrives the temporary file exists and
    // the kill cannot come too early.
    const bool written = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    // SIGKILL cannot be caught, so no destructor runs in the child and its file stays.
    kill(child, SIGKILL);
    // A killed child keeps its process id as a zombie until it is reaped; before that, a later
    // save could take it for a running process.
    waitpid(child, nullptr, 0);
    const std::vector<std::string> added = NewEntries(target.parent_path(), before);
    // Fatal assertions need a function that returns void, so these only record a failure, and the
    // caller checks for an empty name.
    EXPECT_TRUE(written);
    EXPECT_EQ(added.size(), 1u);
    if (added.size() != 1)
        return {};
    // .setscape-tmp-HOST-PID-STARTTIME-XXXXXX, the killed process's id.
    char host[256] = {};
    // The last byte of the zeroed buffer is left out, so the name ends with a null even if it is
    // cut.
    gethostname(host, sizeof host - 1);
    const std::string lead =
        ".setscape-tmp-" + std::string(host) + "-" + std::to_string(child) + "-";
    EXPECT_EQ(added[0].rfind(lead, 0), 0u) << added[0] << " does not start with " << lead;
    return added[0];
}

TEST_F(SpotFile, TheNextSaveRemovesWhatKilledSavesOfThisHostLeft)
{
    // A killed save leaves something to find only with named files; an unnamed one vanishes with
    // its process.
    const NamedTemporaries named;
    const std::string dead = KilledSavesLeftover(Path("a.spt"));
    ASSERT_FALSE(dead.empty());
    // HOST-PID-STARTTIME-XXXXXX: the same process id with another start
    // time is another (dead) process; another host's files and other names
    // stay, whatever their process.
    const std::size_t random = dead.size() - 6;
    // The name is taken apart from its end because a host name may contain dashes itself. In
    // ".setscape-tmp-h-12-345-abcdef" `random` is 23, the search back from 21 finds the dash at
    // 18, and `startAt` is 19.
    const std::size_t startAt = dead.rfind('-', random - 2) + 1;
    // In the same example the search back from 17 finds the dash at 15, so `pidAt` is 16.
    const std::size_t pidAt = dead.rfind('-', startAt - 2) + 1;
    const std::string start = dead.substr(startAt, random - 1 - startAt);
    // Takes the id of this running process but adds a digit to the start time, 345 becoming 3451.
    // The id alone would make the file look in use; the start time shows that it is not.
    const std::string reused =
        dead.substr(0, pidAt) + std::to_string(getpid()) + "-" + start + "1-" + dead.substr(random);
    const std::string otherHost = ".setscape-tmp-elsewhere-" + dead.substr(pidAt);
    // The last two are near misses of the dead name: one has seven characters at its end instead
    // of six, the other an "x" in front of the process id.
    std::vector<std::string> kept = {otherHost, ".hidden", ".a.spt.Xy12Zq", dead + "7",
                                     dead.substr(0, pidAt) + "x" + dead.substr(pidAt)};
    for (const std::string& name : kept)
        WriteBytes(Path(name), {1, 2, 3});
    // Giving a file to another user needs root, so this case is added only then.
    if (geteuid() == 0) {
        // Another user's file of the same dead process is theirs.
        const std::string foreign = dead.substr(0, random) + "Zz9Yy8";
        WriteBytes(Path(foreign), {1, 2, 3});
        ASSERT_EQ(chown(Path(foreign).c_str(), 65534, 65534), 0);
        kept.push_back(foreign);
    }
    WriteBytes(Path(reused), {4, 5, 6});
    // A save of this process that is still under way.
    const std::vector<std::string> beforeLive = DirectoryEntries();
    // The constructor already creates the temporary file, as the listing below shows. It is never
    // committed, so b.spt is not among the expected names.
    AtomicFileWriter live(Path("b.spt"));
    const std::vector<std::string> liveTemp = NewEntries(m_dir, beforeLive);
    ASSERT_EQ(liveTemp.size(), 1u);

    // This is the save under test: besides writing c.spt it has to clear away what dead processes
    // left.
    WriteSpotFile(Path("c.spt"), {0.5, 0.0, 0.0, 1, 2, 3});

    // Neither `dead` nor `reused` is added to this list, so the comparison fails if either file is
    // still there.
    std::vector<std::string> expected = kept;
    expected.push_back("c.spt");
    expected.push_back(liveTemp[0]);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(DirectoryEntries(), expected);
    for (const std::string& name : kept)
        EXPECT_EQ(FileBytes(Path(name)), (std::vector<std::uint8_t>{1, 2, 3})) << name;
}

}  // namespace
