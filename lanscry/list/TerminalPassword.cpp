// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalPassword.h"

#include "shares/WipeSecret.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

// The longest password read from the terminal; more is cut off.
constexpr std::size_t kTerminalPasswordLimit = 1024;

}  // namespace

bool AskPasswordOnTerminal(const std::string& prompt, SecretText& password)
{
    termios saved{};
    if (tcgetattr(0, &saved) != 0)
        return false;
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    // Echo goes off before the prompt shows: a password typed or pasted as
    // soon as the prompt appears is never echoed, nor thrown away.
    if (tcsetattr(0, TCSAFLUSH, &quiet) != 0)
        return false;
    std::fprintf(stderr, "%s ", prompt.c_str());
    std::fflush(stderr);
    char buffer[kTerminalPasswordLimit];
    std::size_t length = 0;
    bool ended = false;
    while (length < sizeof buffer) {
        char c = 0;
        const ssize_t n = read(0, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n') {
            ended = n > 0 || length > 0;
            break;
        }
        buffer[length++] = c;
    }
    tcsetattr(0, TCSAFLUSH, &saved);
    if (ended)
        password.Assign(std::string_view(buffer, length));
    WipeSecret(buffer, sizeof buffer);
    return ended;
}
