// SPDX-License-Identifier: GPL-3.0-or-later
#include "TemporaryNames.h"

#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kLead = ".setscape-tmp-";
constexpr std::size_t kRandomLength = 6;

// This machine's name as a temporary name holds it.
std::string HostPart()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    std::string host(name);
    for (char& c : host)
        if (!std::isalnum((unsigned char)c) && c != '.' && c != '-' && c != '_')
            c = '_';
    return host;
}

// Field 22 of /proc/PID/stat (`pid` as digits, or "self"): the start time
// in clock ticks after boot. nullopt when the file cannot be read; ENOENT
// is left in errno when there is no such process.
std::optional<unsigned long long> StartTimeOf(const std::string& pid)
{
    const std::string path = "/proc/" + pid + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[1024];
    const ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0)
        return std::nullopt;
    const std::string_view text(buffer, std::size_t(n));
    // The command name (field 2) may hold blanks and parentheses; the
    // fields after its last ')' start with field 3.
    std::size_t at = text.rfind(')');
    for (int field = 2; field < 22 && at != std::string_view::npos; ++field)
        at = text.find(' ', at + 1);
    if (at == std::string_view::npos)
        return std::nullopt;
    unsigned long long value = 0;
    std::size_t digits = 0;
    for (std::size_t i = at + 1; i < text.size() && std::isdigit((unsigned char)text[i]); ++i) {
        value = value * 10 + unsigned(text[i] - '0');
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

// The digits at the start of `text`, taken off it with the '-' after them.
std::optional<std::string> TakeNumber(std::string_view& text)
{
    std::size_t n = 0;
    while (n < text.size() && n < 20 && std::isdigit((unsigned char)text[n]))
        ++n;
    if (n == 0 || n >= text.size() || text[n] != '-')
        return std::nullopt;
    std::string number(text.substr(0, n));
    text.remove_prefix(n + 1);
    return number;
}

// Whether `name` is a temporary name starting with `hostLead` (this host's
// part of the name) whose process is gone.
bool IsLeftover(std::string_view name, std::string_view hostLead)
{
    if (!name.starts_with(hostLead))
        return false;
    std::string_view rest = name.substr(hostLead.size());
    const std::optional<std::string> pid = TakeNumber(rest);
    const std::optional<std::string> start = pid ? TakeNumber(rest) : std::nullopt;
    if (!start || rest.size() != kRandomLength)
        return false;
    for (const char c : rest)
        if (!std::isalnum((unsigned char)c))
            return false;
    errno = 0;
    const std::optional<unsigned long long> running = StartTimeOf(*pid);
    if (!running)
        return errno == ENOENT;  // no such process; anything else: unknown
    // Another process under the same id; a start time of 0 was unknown.
    return *start != "0" && std::to_string(*running) != *start;
}

}  // namespace

std::string TemporaryNamePrefix()
{
    const std::optional<unsigned long long> start = StartTimeOf("self");
    return std::string(kLead) + HostPart() + "-" + std::to_string(getpid()) + "-" +
           std::to_string(start.value_or(0)) + "-";
}

void RemoveLeftoverTemporaries(const std::filesystem::path& dir)
{
    if (!StartTimeOf("self"))
        return;  // without /proc no process can be told to be gone
    const std::string hostLead = std::string(kLead) + HostPart() + "-";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    const int dfd = dirfd(d);
    while (const dirent* entry = readdir(d)) {
        if (!IsLeftover(entry->d_name, hostLead))
            continue;
        struct stat st {};
        // Another user's files are theirs to remove, whoever may see its
        // processes.
        if (fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == geteuid())
            unlinkat(dfd, entry->d_name, 0);
    }
    closedir(d);
}
