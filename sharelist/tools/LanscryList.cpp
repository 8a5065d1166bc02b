// lanscry-list [MACHINE]: prints the shares of MACHINE (default: this
// computer), one tab-separated line each, in the order the server gives.

#include "DiscoverCommand.h"
#include "ListFormat.h"

#include "shares/EnumerateShares.h"
#include "shares/MachineName.h"
#include "shares/NetapiShareSource.h"
#include "shares/Utf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage: lanscry-list [MACHINE]\n"
    "Print the shares of MACHINE (default: this computer), one line per share with five\n"
    "tab-separated fields: name, type, users, path, comment.\n"
    "MACHINE is a DNS or NetBIOS name or an IPv4 or IPv6 address, bare or as \\\\host,\n"
    "//host or smb://host (anything after the host is ignored); blanks around it go.\n"
    "Backslashes, tabs, newlines and other control characters in the server's texts are\n"
    "printed escaped (\\\\, \\t, \\n, \\r, \\e, \\xHH, \\uHHHH), so every line can be\n"
    "unescaped exactly.\n"
    "Credentials: the Kerberos ticket of your credential cache when you have one (kinit),\n"
    "otherwise anonymous. No password is ever asked for.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "  --discover [--timeout SECONDS]  list the machines found on the local link instead\n"
    "              (lanscry-list --discover --help tells more)\n"
    "\n"
    "Exit status: 0 when the whole list was read, 1 when the enumeration failed (the reason\n"
    "goes to standard error), 2 for a usage error.\n";

}  // namespace

int main(int argc, char** argv)
{
    const char* machine = nullptr;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnded && std::strcmp(arg, "--discover") == 0 && !machine)
            return RunDiscover(argc, argv, i);
        if (!optionsEnded && (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)) {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : kExitFailure;
        }
        if (!optionsEnded && std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "lanscry-list: unknown option '%s'\n%s", arg, kUsage);
            return kExitUsage;
        }
        if (machine) {
            std::fprintf(stderr, "lanscry-list: more than one machine given\n%s", kUsage);
            return kExitUsage;
        }
        machine = arg;
    }

    const std::u16string server = machine ? Utf8ToUtf16(machine) : std::u16string();
    const std::string shownName =
        MachineHost(server).empty() ? "this computer" : EscapeField(server);

    NetapiShareSource source;
    std::size_t count = 0;
    bool writeFailed = false;
    EnumerateShares(source, server, [&](std::unique_ptr<ShareItem> item) {
        const std::string line = FormatShareLine(*item);
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size())
            writeFailed = true;
        ++count;
    });
    if (std::fflush(stdout) != 0 || writeFailed) {
        std::fprintf(stderr, "lanscry-list: cannot write the list: %s\n", std::strerror(errno));
        return kExitFailure;
    }

    const ShareCallStatus& last = source.LastCall();
    if (last.status != NERR_Success) {
        const std::string reason = EscapeField(Utf8ToUtf16(last.reason));
        std::fprintf(stderr, "lanscry-list: cannot list the shares of %s", shownName.c_str());
        if (count)
            std::fprintf(stderr, " past the first %zu", count);
        std::fprintf(stderr, ": %s (status %u, 0x%08X; credentials: %s)\n",
                     reason.empty() ? "failed" : reason.c_str(), (unsigned)last.status,
                     (unsigned)last.status, ShareCredentialsText(last.credentials));
        return kExitFailure;
    }
    return 0;
}
