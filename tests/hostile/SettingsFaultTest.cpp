// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store when its file is garbage, huge, unreadable, unwritable,
// a folder or locked by someone else: reads give the defaults (or what can be
// read), writes fail silently, nothing crashes or waits without end. Every
// case runs tests/setscape/engine's settings_probe in a fresh process; as root the
// permission cases run it without CAP_DAC_OVERRIDE (setpriv).
#include "testsupport/RunProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaults = "4194368 12632256 1 3 200 400 200 400\n";

struct ProbeRun {
    int exitCode = -1;
    std::string out;
    double seconds = 0;
};

class SettingsFault : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        home = fs::path(std::getenv("XDG_CONFIG_HOME")) / "settings-fault" / info->name();
        std::error_code ec;
        fs::permissions(home / "Quillmoor", fs::perms::owner_all, ec);
        fs::remove_all(home);
        fs::create_directories(home / "Quillmoor");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(home / "Quillmoor", fs::perms::owner_all, ec);
    }

    fs::path File() const { return home / "Quillmoor" / "Setscape.conf"; }

    void Write(const std::string& bytes) const
    {
        std::ofstream(File(), std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string Read() const
    {
        std::ifstream in(File(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // settings_probe ARGS with this case's folder; without the file-mode
    // override when `dropDac`.
    ProbeRun Probe(const std::string& args = "", bool dropDac = false) const
    {
        std::string cmd = "XDG_CONFIG_HOME='";
        cmd.append(home.string()).append("' ");
        if (dropDac)
            cmd.append("setpriv --inh-caps=-dac_override,-dac_read_search "
                       "--bounding-set=-dac_override,-dac_read_search -- ");
        cmd.append("'").append(std::getenv("QM_TEST_BIN_DIR")).append("/settings_probe' ");
        cmd.append(args).append(" 2>/dev/null");
        const auto start = std::chrono::steady_clock::now();
        FILE* p = popen(cmd.c_str(), "r");
        ProbeRun r;
        char buf[256];
        while (p && std::fgets(buf, sizeof buf, p))
            r.out += buf;
        const int status = p ? pclose(p) : -1;
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    static bool CanDropDac()
    {
        return geteuid() != 0 || std::system("setpriv --help >/dev/null 2>&1") == 0;
    }

    fs::path home;
};

TEST_F(SettingsFault, GarbageGivesTheDefaults)
{
    std::mt19937 random(12345);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise)
        c = (char)(random() & 0xFF);
    const std::string cases[] = {
        noise,
        "[General]\nIn%20Color=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x6QImage\\0\\xff\\xff\\xff)\n"
        "Window%20Size=@ByteArray(\\xff\\0)\nMax%20Iterations=\"unterminated\n",
        std::string("[General]\nWindow%20Size=4\0"
                    "00\nZoom%20Rate=0x10\n",
                    40),
    };
    for (const std::string& text : cases) {
        Write(text);
        const ProbeRun r = Probe();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, kDefaults) << "file of " << text.size() << " bytes";
    }
}

TEST_F(SettingsFault, HugeFileIsReadWithinBounds)
{
    // 64 MiB of noise lines, then the values; and 64 MiB on a single line.
    std::string big;
    big.reserve(65u << 20);
    big += "[General]\n";
    const std::string junk = std::string("junk%20key=").append(1000, 'j').append(1, '\n');
    while (big.size() < (64u << 20))
        big += junk;
    big += "Window%20Size=500\nMax%20Iterations=77\n";
    Write(big);
    ProbeRun r = Probe();
    std::printf("[ measured ] settings file of %zu MiB with values at its end: %.2f s\n",
                big.size() >> 20, r.seconds);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "4194368 12632256 1 3 77 500 250 500\n");
    EXPECT_LT(r.seconds, 60.0);

    Write(std::string("[General]\nWindow%20Size=").append(64u << 20, '9'));
    r = Probe();
    std::printf("[ measured ] settings file of one 64 MiB line: %.2f s\n", r.seconds);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kDefaults);
    EXPECT_LT(r.seconds, 60.0);
}

TEST_F(SettingsFault, UnreadableFileGivesTheDefaults)
{
    if (!CanDropDac())
        GTEST_SKIP() << "root without setpriv reads every file";
    Write("[General]\nWindow%20Size=500\nMax%20Iterations=77\n");
    fs::permissions(File(), fs::perms::owner_write);
    const ProbeRun r = Probe("", true);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kDefaults);
}

TEST_F(SettingsFault, UnwritableFileAndFolderIgnoreTheWrite)
{
    if (!CanDropDac())
        GTEST_SKIP() << "root without setpriv writes every file";
    const std::string old = "[General]\nWindow%20Size=500\nMax%20Iterations=77\n";
    Write(old);
    fs::permissions(File(), fs::perms::owner_read);
    fs::permissions(home / "Quillmoor", fs::perms::owner_read | fs::perms::owner_exec);
    const ProbeRun w = Probe("--write 1 2 0 5 99 300", true);
    std::printf("[ measured ] write into a read-only file and folder: %.2f s\n", w.seconds);
    EXPECT_EQ(w.exitCode, 0);
    EXPECT_LT(w.seconds, 10.0);
    EXPECT_EQ(Read(), old);
    EXPECT_EQ(Probe("", true).out, "4194368 12632256 1 3 77 500 250 500\n");
}

TEST_F(SettingsFault, FolderInPlaceOfTheFile)
{
    fs::create_directories(File());
    ProbeRun r = Probe();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kDefaults);
    r = Probe("--write 1 2 0 5 99 300");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(fs::is_directory(File()));
    EXPECT_EQ(Probe().out, kDefaults);
}

TEST_F(SettingsFault, ForeignLockFileDelaysTheWriteOnlyBoundedly)
{
    // A lock file as a running program of the same name would leave it (this
    // process's PID, this host), and one of garbage.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string held = std::to_string(getpid());
    held.append("\nsettings_probe\n").append(host).append("\n");
    for (const std::string& lock : {held, std::string("garbage\n")}) {
        Write("[General]\nMax%20Iterations=77\n");
        std::ofstream(File().string() + ".lock") << lock;
        const ProbeRun w = Probe("--write 1 2 0 5 99 300");
        std::printf("[ measured ] write with a foreign lock file (%s): %.2f s\n",
                    lock == held ? "live process" : "garbage", w.seconds);
        EXPECT_EQ(w.exitCode, 0);
        EXPECT_LT(w.seconds, 45.0);
        fs::remove(File().string() + ".lock");
        // Whatever the store wrote, it reads back as one of the two states.
        const std::string out = Probe().out;
        EXPECT_TRUE(out == "1 2 0 5 99 300 150 300\n" ||
                    out == "4194368 12632256 1 3 77 400 200 400\n")
            << out;
    }
}

TEST_F(SettingsFault, APipeOrASocketAtThePathGivesTheDefaultsAndIsNeverWritten)
{
    // A FIFO would keep QSettings's open() waiting for a writer, and a write
    // would rename a file over either; both are left as they are. Each run
    // has a bound of 20 s.
    const auto makeFifo = [this] { return mkfifo(File().c_str(), 0600) == 0; };
    int sock = -1;
    const auto makeSocket = [this, &sock] {
        // Bound at a short path (the case's path may exceed sun_path), then
        // moved into place.
        const std::string at = "/tmp/settings-fault-" + std::to_string(getpid());
        sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", at.c_str());
        const bool bound =
            bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        return bound &&
               (std::rename(at.c_str(), File().c_str()) == 0 || (unlink(at.c_str()), false));
    };
    struct Case {
        const char* what;
        std::function<bool()> make;
        mode_t kind;
    } cases[] = {{"fifo", makeFifo, S_IFIFO}, {"socket", makeSocket, S_IFSOCK}};
    const std::string probe = std::string(std::getenv("QM_TEST_BIN_DIR")) + "/settings_probe";
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + home.string()};
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove(File(), ec);
        ASSERT_TRUE(c.make()) << c.what << ": " << std::strerror(errno);
        // A reader stands by, so that a write through a FIFO would not fail.
        const int reader = open(File().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ProgramResult r = RunProgram({probe}, StdinMode::Closed, 20, env);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, 0) << c.what;
        EXPECT_EQ(r.out, kDefaults) << c.what;
        r = RunProgram({probe, "--write", "1", "2", "0", "4", "77", "500"}, StdinMode::Closed, 20,
                       env);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, 0) << c.what;
        struct stat st {};
        EXPECT_EQ(lstat(File().c_str(), &st), 0) << c.what;
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind) << c.what << ": replaced";
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(read(reader, &byte, 1), 0) << c.what << ": written through";
            close(reader);
        }
        EXPECT_FALSE(fs::exists(File().string() + ".lock")) << c.what;
    }
    if (sock >= 0)
        close(sock);
}

TEST_F(SettingsFault, APipeBesideTheFileNeverBlocks)
{
    // QSettings also reads the organization's file, and a write takes the
    // lock file beside the store's: a FIFO at either gives the defaults or
    // leaves the write out, within a bound of 20 s, and stays a FIFO.
    const std::string probe = std::string(std::getenv("QM_TEST_BIN_DIR")) + "/settings_probe";
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + home.string()};
    const fs::path organization = home / "Quillmoor.conf";
    const fs::path lock = File().string() + ".lock";
    struct Case {
        fs::path fifo;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {{organization, {probe}, kDefaults},
                 {lock, {probe, "--write", "1", "2", "0", "4", "77", "500"}, ""}};
    for (const Case& c : cases) {
        ASSERT_EQ(mkfifo(c.fifo.c_str(), 0600), 0) << c.fifo;
        const ProgramResult r = RunProgram(c.args, StdinMode::Closed, 20, env);
        EXPECT_FALSE(r.timedOut) << c.fifo;
        EXPECT_EQ(r.exitCode, 0) << c.fifo;
        EXPECT_EQ(r.out, c.out) << c.fifo;
        EXPECT_TRUE(fs::is_fifo(c.fifo)) << c.fifo;
        EXPECT_FALSE(fs::exists(File())) << c.fifo << ": written";
        fs::remove(c.fifo);
    }
}

}  // namespace
