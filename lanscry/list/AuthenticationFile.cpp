// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuthenticationFile.h"

#include "shares/WipeSecret.h"

#include "ListFormat.h"
#include "LoginOptions.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string_view Trimmed(std::string_view text)
{
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Takes one "name = value" line into `login`; false, with `error`, for a
// name the format does not have.
bool TakeLine(std::string_view name, std::string_view value, std::size_t lineNumber, Login& login,
              bool& userSeen, std::string& error)
{
    if (name == "username") {
        std::string domain;
        SplitDomainUser(value, domain, login.user);
        if (!domain.empty())
            login.domain = domain;
        userSeen = true;
    } else if (name == "password") {
        login.password.Assign(value);
    } else if (name == "domain") {
        // A domain in the user name wins over this line.
        if (login.domain.empty() || !userSeen)
            login.domain.assign(value);
    } else {
        error = "line " + std::to_string(lineNumber) + ": unknown name '" + EscapeUtf8(name) +
                "' (username, password or domain)";
        return false;
    }
    return true;
}

// Why the file open as `fd` may not be read, or empty when it may; `pipe`
// says whether it is a pipe.
std::string RefusalOf(int fd, bool& pipe)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return std::strerror(errno);
    pipe = S_ISFIFO(st.st_mode);
    if (!S_ISREG(st.st_mode) && !pipe)
        return "not a regular file";
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        return std::string("other users may read or change it (mode ") + mode +
               "); allow only its owner: chmod 600";
    }
    if (std::uint64_t(st.st_size) > kAuthenticationFileLimit)
        return "larger than an authentication file can be";
    return {};
}

// Waits until `fd` (non-blocking) may be read again or `deadline` has
// passed; false at the deadline.
bool WaitReadable(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ready{fd, POLLIN, 0};
        const int r = poll(&ready, 1, int(left.count()));
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

// Reads `fd` (non-blocking) to its end into `text`, refusing more than
// kAuthenticationFileLimit bytes and a pipe whose writer has not ended
// within kAuthenticationPipeWait; the buffer is wiped either way.
bool ReadBounded(int fd, bool pipe, SecretText& text, std::string& error)
{
    std::string buffer(kAuthenticationFileLimit + 1, '\0');
    const auto deadline = std::chrono::steady_clock::now() + kAuthenticationPipeWait;
    std::size_t length = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer.data() + length, buffer.size() - length);
        const int readErrno = n < 0 ? errno : 0;
        if (n > 0 && (length += std::size_t(n)) < buffer.size())
            continue;
        if (readErrno == EINTR || (readErrno == EAGAIN && WaitReadable(fd, deadline)))
            continue;
        if (length > kAuthenticationFileLimit)
            error = "larger than an authentication file can be";
        else if (readErrno == EAGAIN)
            error = "the pipe was not closed within " +
                    std::to_string(kAuthenticationPipeWait.count()) + " s";
        else if (readErrno != 0)
            error = std::strerror(readErrno);
        else if (pipe && length == 0)
            error = "nothing came through the pipe";
        break;
    }
    if (error.empty())
        text.Assign(std::string_view(buffer.data(), length));
    WipeSecret(buffer.data(), buffer.size());
    return error.empty();
}

}  // namespace

bool ParseAuthenticationFile(std::string_view text, Login& login, std::string& error)
{
    login = Login();
    bool userSeen = false;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        const std::string_view line = Trimmed(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            error = "line " + std::to_string(lineNumber) + " is not 'name = value'";
            return false;
        }
        if (!TakeLine(Trimmed(line.substr(0, eq)), Trimmed(line.substr(eq + 1)), lineNumber, login,
                      userSeen, error))
            return false;
    }
    if (!userSeen || login.user.empty()) {
        error = "no 'username =' line";
        return false;
    }
    return true;
}

bool ReadAuthenticationFile(const std::string& path, SecretText& text, std::string& error)
{
    // Non-blocking, so that a pipe without a writer, or a device, cannot
    // keep open() waiting.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A socket cannot be opened at all (ENXIO): say what it is not.
        struct stat st {};
        const int openErrno = errno;
        const bool other = stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
        error = other ? "not a regular file" : std::strerror(openErrno);
        return false;
    }
    bool pipe = false;
    const std::string refusal = RefusalOf(fd, pipe);
    if (!refusal.empty())
        error = refusal;
    const bool ok = refusal.empty() && ReadBounded(fd, pipe, text, error);
    close(fd);
    return ok;
}
