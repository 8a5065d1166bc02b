// SPDX-License-Identifier: GPL-3.0-or-later
// A password given to the login options is gone from the process's argument
// memory and environment (as /proc/PID/cmdline and /proc/PID/environ show
// them to other processes) once the options are taken, and from what a child
// inherits; asked on a terminal, it is not echoed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Probe()
{
    const char* dir = std::getenv("QM_TEST_BIN_DIR");
    return std::string(dir ? dir : ".") + "/credential_argv_probe";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Hash(const std::string& password)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : password)
        hash = (hash ^ (unsigned char)c) * 16777619u;
    char text[16];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

// Reads from `fd` until `marker` has arrived or 10 s have passed.
std::string ReadUntil(int fd, const std::string& marker)
{
    std::string text;
    for (int waited = 0; text.find(marker) == std::string::npos && waited < 100;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            ++waited;
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    return text;
}

struct Running {
    pid_t pid = -1;
    int input = -1;   // to the probe's stdin (a pipe or the terminal's master side)
    int output = -1;  // its stdout (a pipe or the terminal's master side)
};

// Starts the probe with `args` and PASSWD set to `passwd` (null: unset);
// with `terminal`, its stdin and stdout are a new pseudo-terminal.
Running Start(const std::vector<std::string>& args, const char* passwd, bool terminal)
{
    Running r;
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int master = -1;
    if (terminal) {
        r.pid = forkpty(&master, nullptr, nullptr, nullptr);
    } else {
        if (pipe(in) != 0 || pipe(out) != 0)
            return r;
        r.pid = fork();
    }
    if (r.pid == 0) {
        if (!terminal) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
        }
        if (passwd)
            setenv("PASSWD", passwd, 1);
        else
            unsetenv("PASSWD");
        std::vector<char*> argv;
        std::string probe = Probe();
        argv.push_back(probe.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (terminal) {
        r.input = r.output = master;
    } else {
        close(in[0]);
        close(out[1]);
        r.input = in[1];
        r.output = out[0];
    }
    return r;
}

int Finish(Running& r)
{
    if (write(r.input, "\n", 1) != 1)
        kill(r.pid, SIGKILL);
    int status = 0;
    waitpid(r.pid, &status, 0);
    close(r.input);
    if (r.output != r.input)
        close(r.output);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(CredentialArgv, PasswordGoneFromCmdlineEnvironAndChild)
{
    struct Case {
        std::vector<std::string> args;
        const char* passwd;
        std::string password;  // the one the probe must have taken
    };
    const Case cases[] = {
        {{"-U", "alice%Argv-secret-1", "host", "--spawn"}, nullptr, "Argv-secret-1"},
        {{"-Ualice%Argv-secret-2", "--spawn"}, nullptr, "Argv-secret-2"},
        {{"--user=OFFICE\\alice%Argv-secret-3", "--spawn"}, nullptr, "Argv-secret-3"},
        {{"--user", "OFFICE/alice%Argv-secret-4", "--spawn"}, nullptr, "Argv-secret-4"},
        {{"-U", "alice", "--spawn"}, "Env-secret-5", "Env-secret-5"},
    };
    for (const Case& c : cases) {
        const std::string what = ::testing::PrintToString(c.args);
        Running r = Start(c.args, c.passwd, false);
        ASSERT_GT(r.pid, 0);
        const std::string out = ReadUntil(r.output, "end\n");
        const std::string cmdline = ReadFile("/proc/" + std::to_string(r.pid) + "/cmdline");
        const std::string environ = ReadFile("/proc/" + std::to_string(r.pid) + "/environ");
        EXPECT_EQ(Finish(r), 0) << what;
        EXPECT_NE(
            out.find("ready alice " + std::to_string(c.password.size()) + " " + Hash(c.password)),
            std::string::npos)
            << what << "\n"
            << out;
        ASSERT_NE(cmdline.find("alice"), std::string::npos) << what;  // read while running
        EXPECT_EQ(cmdline.find(c.password), std::string::npos) << what;
        EXPECT_EQ(environ.find(c.password), std::string::npos) << what;
        // The child's environment came through: it lists PATH, not PASSWD.
        EXPECT_NE(out.find("PATH="), std::string::npos) << what;
        EXPECT_EQ(out.find("PASSWD="), std::string::npos) << what;
        EXPECT_EQ(out.find(c.password), std::string::npos) << what;
    }
}

TEST(CredentialArgv, AskedOnTheTerminalWithoutEcho)
{
    Running r = Start({"-U", "OFFICE\\alice"}, nullptr, true);
    ASSERT_GT(r.pid, 0);
    const std::string prompt = ReadUntil(r.output, "Password for [OFFICE\\alice]:");
    ASSERT_NE(prompt.find("Password for [OFFICE\\alice]:"), std::string::npos) << prompt;
    // Echo is off by the time the prompt shows, so what is typed at once
    // is taken without being echoed.
    termios mode{};
    ASSERT_EQ(tcgetattr(r.input, &mode), 0);
    EXPECT_EQ(mode.c_lflag & ECHO, 0u);
    const std::string typed = "Tty-secret-6";
    ASSERT_EQ(write(r.input, (typed + "\n").data(), typed.size() + 1), (ssize_t)typed.size() + 1);
    const std::string after = ReadUntil(r.output, "end");
    EXPECT_NE(after.find("ready alice 12 " + Hash(typed)), std::string::npos) << after;
    EXPECT_EQ((prompt + after).find(typed), std::string::npos) << prompt + after;
    EXPECT_EQ(Finish(r), 0);
}

TEST(CredentialArgv, NoPasswordAndNoTerminalFailsClearly)
{
    Running r = Start({"-U", "alice"}, nullptr, false);
    ASSERT_GT(r.pid, 0);
    close(r.input);
    r.input = open("/dev/null", O_WRONLY);
    int status = 0;
    waitpid(r.pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    close(r.input);
    close(r.output);
}
