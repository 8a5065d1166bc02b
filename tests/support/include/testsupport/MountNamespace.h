// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a piece of a test in a child process with a private mount namespace,
// where it may mount a small, read-only or full tmpfs without touching the
// machine's mounts. As root the namespace is made directly; otherwise a user
// namespace that maps the caller to root is tried.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

struct IsolatedRun {
    bool ran = false;    // false: no private namespace here; report says why
    std::string report;  // empty when the body found nothing wrong
};

namespace isolated_detail {

inline bool WriteProcFile(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    close(fd);
    return ok;
}

}  // namespace isolated_detail

// body returns what it found wrong, or "" when all held.
inline IsolatedRun InPrivateMountNamespace(const std::function<std::string()>& body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {false, "pipe failed"};
    const pid_t pid = fork();
    if (pid < 0)
        return {false, "fork failed"};
    if (pid == 0) {
        close(fds[0]);
        auto finish = [&](char status, const std::string& text) {
            (void)!write(fds[1], &status, 1);
            (void)!write(fds[1], text.data(), text.size());
            _exit(0);
        };
        if (unshare(CLONE_NEWNS) != 0) {
            const std::string rootError = std::strerror(errno);
            const uid_t uid = getuid();
            const gid_t gid = getgid();
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                finish('S', "no private mount namespace (" + rootError +
                                "; user namespace: " + std::strerror(errno) + ")");
            isolated_detail::WriteProcFile("/proc/self/setgroups", "deny");
            if (!isolated_detail::WriteProcFile("/proc/self/uid_map",
                                                "0 " + std::to_string(uid) + " 1") ||
                !isolated_detail::WriteProcFile("/proc/self/gid_map",
                                                "0 " + std::to_string(gid) + " 1"))
                finish('S', "cannot map the user into a user namespace");
        }
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            finish('S', std::string("cannot make the mounts private: ") + std::strerror(errno));
        try {
            const std::string r = body();
            finish(r.empty() ? 'P' : 'F', r);
        } catch (const std::exception& e) {
            finish('F', std::string("exception: ") + e.what());
        }
        finish('F', "unknown exception");
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        out.append(buf, (std::size_t)n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out.empty())
        return {true, "the isolated part died (status " + std::to_string(status) + ")"};
    if (out[0] == 'S')
        return {false, out.substr(1)};
    return {true, out.substr(1)};
}
