// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store's write against the lock file beside its file: a lock
// nobody can own (garbage) or whose owner is dead is removed and the write
// made; a lock a live process holds, or one of another host, is never
// written over and the write is left out. Each write runs in a fresh process
// and its time is printed.
#include "testsupport/RunProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string BinDir()
{
    return std::getenv("QM_TEST_BIN_DIR");
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// settings_lock_holder in its "hold" mode: holds the lock until stopped.
class LiveHolder {
public:
    explicit LiveHolder(const fs::path& lock)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            const std::string exe = BinDir() + "/settings_lock_holder";
            execl(exe.c_str(), exe.c_str(), lock.c_str(), "hold", (char*)nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_stdin = in[1];
        char buf[16] = {};
        const ssize_t n = read(out[0], buf, sizeof buf - 1);
        close(out[0]);
        m_locked = n > 0 && std::string(buf).rfind("locked", 0) == 0;
    }
    ~LiveHolder() { Stop(); }
    bool Locked() const { return m_locked; }
    bool Running() const { return m_pid > 0 && kill(m_pid, 0) == 0; }
    void Stop()
    {
        if (m_stdin >= 0)
            close(m_stdin);
        m_stdin = -1;
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    bool m_locked = false;
};

class SettingsLock : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        home = fs::path(std::getenv("XDG_CONFIG_HOME")) / "settings-lock" / info->name();
        fs::remove_all(home);
        fs::create_directories(home / "Quillmoor");
        std::ofstream(File(), std::ios::binary) << kOld;
    }

    fs::path File() const { return home / "Quillmoor" / "Setscape.conf"; }
    fs::path Lock() const { return File().string() + ".lock"; }

    // Runs settings_probe with this case's folder; its output, and the
    // seconds it took in `seconds`.
    std::string Probe(const std::string& args, double* seconds = nullptr) const
    {
        const std::string cmd = "XDG_CONFIG_HOME='" + home.string() + "' '" + BinDir() +
                                "/settings_probe' " + args + " 2>&1";
        const auto start = std::chrono::steady_clock::now();
        const ShellOutput r = RunShellCommand(cmd);
        if (seconds)
            *seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, 0) << cmd << "\n" << r.out;
        return r.out;
    }

    static constexpr const char* kOld = "[General]\nMax%20Iterations=77\n";
    static constexpr const char* kOldRead = "4194368 12632256 1 3 77 400 200 400\n";
    static constexpr const char* kWrite = "--write 1 2 0 5 99 300";
    static constexpr const char* kWritten = "1 2 0 5 99 300 150 300\n";
    fs::path home;
};

// A lock file's text as Qt writes it: PID, program, host, one a line.
std::string LockText(const std::string& pid)
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string text = pid;
    text.append("\nsettings_probe\n").append(host).append("\n");
    return text;
}

// A lock its owner cannot be read from, or left by an owner that has ended:
// removed, and the write made.
TEST_F(SettingsLock, UnownedLocksAreRemovedAndTheWriteMade)
{
    struct Case {
        const char* name;
        std::optional<std::string> content;  // empty: left by a process that died
    } cases[] = {
        {"garbage", std::string("garbage\n")},
        {"empty", std::string()},
        {"a PID of no number", LockText("x")},
        {"left by a dead process", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(File(), std::ios::binary) << kOld;
        if (c.content) {
            std::ofstream(Lock(), std::ios::binary) << *c.content;
        } else {
            std::string cmd = "'";
            cmd.append(BinDir()).append("/settings_lock_holder' '");
            cmd.append(Lock().string()).append("' die");
            ASSERT_EQ(std::system(cmd.c_str()), 0);
        }
        ASSERT_TRUE(fs::exists(Lock()));
        double seconds = 0;
        Probe(kWrite, &seconds);
        std::printf("[ measured ] write with a lock file (%s): %.2f s\n", c.name, seconds);
        EXPECT_EQ(Probe(""), kWritten);
        EXPECT_FALSE(fs::exists(Lock()));
        fs::remove(Lock());
    }
}

// A lock a live process holds: the write is left out, the file and the lock
// stay byte for byte, and the owner still holds its lock afterwards.
TEST_F(SettingsLock, LiveLockIsNeverWrittenOver)
{
    LiveHolder holder(Lock());
    ASSERT_TRUE(holder.Locked());
    const std::string lockBefore = ReadAll(Lock());
    double seconds = 0;
    Probe(kWrite, &seconds);
    std::printf("[ measured ] write with a lock a live process holds: %.2f s\n", seconds);
    EXPECT_EQ(ReadAll(File()), kOld);
    EXPECT_EQ(ReadAll(Lock()), lockBefore);
    EXPECT_TRUE(holder.Running());
    EXPECT_EQ(Probe(""), kOldRead);

    // Once the owner lets go, the next write is made.
    holder.Stop();
    EXPECT_FALSE(fs::exists(Lock()));
    Probe(kWrite);
    EXPECT_EQ(Probe(""), kWritten);
}

// A lock of another host (a shared home folder): its owner cannot be
// checked from here, so it counts as live however old it is.
TEST_F(SettingsLock, OtherHostsLockIsNeverWrittenOver)
{
    const std::string lock = "1\nsettings_probe\nanother-host.invalid\n";
    std::ofstream(Lock(), std::ios::binary) << lock;
    // Older than Qt's own stale-lock age of 30 s.
    fs::last_write_time(Lock(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    double seconds = 0;
    Probe(kWrite, &seconds);
    std::printf("[ measured ] write with an hour-old lock of another host: %.2f s\n", seconds);
    EXPECT_EQ(ReadAll(File()), kOld);
    EXPECT_EQ(ReadAll(Lock()), lock);
}

}  // namespace
