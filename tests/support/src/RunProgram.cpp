// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/RunProgram.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[65536];
    lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, (std::size_t)n);
    }
    return text;
}

int TempFile()
{
    char name[] = "/tmp/lanscry-run-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0)
        unlink(name);
    return fd;
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, StdinMode stdinMode,
                         double limitSeconds, const std::vector<std::string>& extraEnv)
{
    ProgramResult result;
    const int outFd = TempFile();
    const int errFd = TempFile();
    int pipeFds[2] = {-1, -1};
    int master = -1;
    std::string slaveName;
    if (stdinMode == StdinMode::OpenPipe && pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    if (stdinMode == StdinMode::Terminal) {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return result;
        slaveName = ptsname(master);
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // own session and process group, so a time-out kills all of it
        int in = -1;
        if (stdinMode == StdinMode::Closed)
            in = open("/dev/null", O_RDONLY);
        else if (stdinMode == StdinMode::OpenPipe)
            in = pipeFds[0];
        else {
            in = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
            ioctl(in, TIOCSCTTY, 0);
        }
        dup2(in, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        for (const std::string& e : extraEnv)
            putenv(const_cast<char*>(e.c_str()));
        execv(args[0], args.data());
        _exit(127);
    }
    if (pipeFds[0] >= 0)
        close(pipeFds[0]);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (master >= 0) {
            pollfd p{master, POLLIN, 0};
            char buffer[4096];
            while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                result.terminal.append(buffer, (std::size_t)n);
            }
        }
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > limitSeconds && !result.timedOut) {
            result.timedOut = true;
            kill(-pid, SIGKILL);
        }
        usleep(10000);
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadAll(outFd);
    result.err = ReadAll(errFd);
    close(outFd);
    close(errFd);
    if (pipeFds[1] >= 0)
        close(pipeFds[1]);
    if (master >= 0)
        close(master);
    return result;
}

ShellOutput RunShellCommand(const std::string& command)
{
    ShellOutput result;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return result;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p))
        result.out += buf;
    result.status = pclose(p);
    return result;
}
