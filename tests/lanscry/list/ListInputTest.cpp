// SPDX-License-Identifier: GPL-3.0-or-later
// lanscry-list against what the user gives it: -A files that are not
// files (a FIFO no program writes to, a device, a socket, a folder, a pipe
// of the shell's <(...)), and control characters in options, in arguments after
// --discover and in a -A file, which every message shows escaped, as it
// shows machine names. Each run has a bound of 20 s.
#include "testsupport/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kBound = 20;

class ListInput : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/lanscry-list-input-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    static std::string Tool() { return std::string(std::getenv("QM_BIN_DIR")) + "/lanscry-list"; }

    // A file only its owner may read.
    std::string PrivateFile(const std::string& name, const std::string& text) const
    {
        const std::string path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        chmod(path.c_str(), 0600);
        return path;
    }

    static ProgramResult Run(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{Tool()};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, StdinMode::Closed, kBound);
    }

    fs::path m_dir;
};

// The first line of standard error, without its newline.
std::string FirstLine(const std::string& err)
{
    return err.substr(0, err.find('\n'));
}

// Whether `text` holds a control character other than a newline.
bool HoldsControl(const std::string& text)
{
    for (const char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
            return true;
    return false;
}

TEST_F(ListInput, AnAuthenticationFileThatIsNoFileIsRefusedAtOnce)
{
    const std::string fifo = (m_dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = (m_dir / "socket").string();
    const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {fifo, "lanscry-list: " + fifo + ": nothing came through the pipe"},
        {"/dev/null", "lanscry-list: /dev/null: not a regular file"},
        {socketPath, "lanscry-list: " + socketPath + ": not a regular file"},
        {m_dir.string(), "lanscry-list: " + m_dir.string() + ": not a regular file"},
    };
    for (const Case& c : cases) {
        const ProgramResult r = Run({"-A", c.path});
        EXPECT_FALSE(r.timedOut) << c.path;
        EXPECT_EQ(r.exitCode, 2) << c.path;
        EXPECT_EQ(r.err, c.message + "\n") << c.path;
        EXPECT_EQ(r.out, "") << c.path;
    }
    close(sock);
}

TEST_F(ListInput, MessagesShowWhatTheUserTypedEscaped)
{
    // A title-setting sequence, a bell and a newline, as a terminal would
    // take them.
    const std::string raw = "x\x1b]0;owned\x07y\nz\x7f";
    const std::string shown = "x\\e]0;owned\\x07y\\nz\\x7F";
    // In the file, a line cannot hold the newline.
    const std::string rawLine = "x\x1b]0;owned\x07y\x7f";
    const std::string file = PrivateFile("login", "user" + rawLine + " = alice\n");
    const std::string missing = (m_dir / ("no" + raw)).string();
    struct Case {
        std::vector<std::string> args;
        std::string firstLine;
    } cases[] = {
        {{"--use-kerberos=" + raw},
         "lanscry-list: --use-kerberos takes required, desired or off, not '" + shown + "'"},
        {{"--fr" + raw}, "lanscry-list: unknown option '--fr" + shown + "'"},
        {{"--discover", raw}, "lanscry-list: unexpected '" + shown + "' after --discover"},
        {{"-A", file},
         "lanscry-list: " + file + ": line 1: unknown name 'userx\\e]0;owned\\x07y\\x7F'" +
             " (username, password or domain)"},
        {{"-A", missing},
         "lanscry-list: " + (m_dir / ("no" + shown)).string() + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        const ProgramResult r = Run(c.args);
        EXPECT_FALSE(r.timedOut) << c.firstLine;
        EXPECT_EQ(r.exitCode, 2) << c.firstLine;
        EXPECT_EQ(FirstLine(r.err), c.firstLine);
        EXPECT_FALSE(HoldsControl(r.err)) << r.err;
    }
}

TEST_F(ListInput, AShellPipeIsReadAsTheFile)
{
    // -A <(...): the file comes through a pipe that the shell opened, and
    // is read whole (here to a name the format does not have).
    const ProgramResult r = RunProgram(
        {"/bin/bash", "-c", "exec \"$0\" -A <(printf 'username = alice\\nfrob = 1\\n')", Tool()},
        StdinMode::Closed, kBound);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(FirstLine(r.err).find(": line 2: unknown name 'frob'"), std::string::npos) << r.err;
}

}  // namespace
