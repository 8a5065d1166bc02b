// SPDX-License-Identifier: GPL-3.0-or-later
// lanscry-list [MACHINE...]: prints the shares of each MACHINE (default:
// this computer), one tab-separated line each, in the order the server gives.

#include "CredentialOptions.h"
#include "DiscoverCommand.h"
#include "ListFormat.h"
#include "MachineListing.h"
#include "SavedLoginLoader.h"

#include "netapi/HelperShareSource.h"
#include "shares/CredentialEnumeration.h"
#include "shares/EnumerateShares.h"
#include "shares/MachineName.h"
#include "shares/ShareCredentials.h"
#include "shares/Utf.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// --help up to the options.
const char kUsageIntro[] =
    "Usage: lanscry-list [OPTION...] [MACHINE...]\n"
    "Print the shares of MACHINE (default: this computer), one line per share with five\n"
    "tab-separated fields: name, type, users, path, comment. With several machines each\n"
    "line starts with a sixth field, the machine as given; the machines are listed at\n"
    "the same time (at most 8 at once) and printed in the order given, each machine's\n"
    "lines together, each failure on a cause line of its own.\n"
    "MACHINE is a DNS or NetBIOS name or an IPv4 or IPv6 address, bare or as \\\\host,\n"
    "//host or smb://host (anything after the host is ignored); blanks around it go. A\n"
    "port in those forms or after a bracketed address may be given only as 445\n"
    "(smb://[fe80::1]:445/): the client library connects to port 445 and has no\n"
    "setting for another, so any other port is a usage error.\n"
    "Levels: the shares are asked for at level 2 (all five fields). A machine that\n"
    "refuses level 2 to the caller (Windows does, to anyone but its administrators) or\n"
    "whose level-2 answer the client library fails on is asked at level 1: name, type\n"
    "and comment, with the users and path fields empty, and a note on standard error.\n"
    "Each listing runs in a helper process (lanscry-enumerate), so nothing a machine\n"
    "answers can crash lanscry-list.\n"
    "Backslashes, tabs, newlines and other control characters in the server's texts are\n"
    "printed escaped (\\\\, \\t, \\n, \\r, \\e, \\xHH, \\uHHHH), so every line can be\n"
    "unescaped exactly.\n"
    "Credentials: a login given with -U or -A is tried alone. Otherwise, in this order,\n"
    "each only after the one before was refused (access denied, logon failure, a login\n"
    "required, NTLM refused): the Kerberos ticket of your credential cache (kinit), the\n"
    "login saved for MACHINE in the desktop's Secret Service (as file managers save it;\n"
    "never unlocked, never asked for), anonymous.\n"
    "\n";

// --help's lines for the options other than the login options.
const char kUsageOptions[] =
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --level=1|2|auto  the level to ask for (default auto: 2, then 1 as above)\n"
    "  --discover [--shares] [--timeout SECONDS]  list the machines found on the local\n"
    "              link instead, or with --shares the shares of each of them (lanscry-list\n"
    "              --discover --help tells more)\n"
    "\n"
    "A password in -U is overwritten in the argument memory at start, but until then\n"
    "other users can see it (ps, /proc/PID/cmdline): a short race. Use -A FILE, PASSWD\n"
    "or a login saved in the keyring instead.\n";

// --help without the failure causes: the login options' lines come from
// their table.
const std::string& Usage()
{
    static const std::string usage = kUsageIntro + LoginOptionsHelp() + kUsageOptions;
    return usage;
}

// Reports a usage error, with --help's text.
int UsageError(const std::string& message)
{
    std::fprintf(stderr, "lanscry-list: %s\n%s", message.c_str(), Usage().c_str());
    return kExitUsage;
}

// The causes in the order --help lists them.
constexpr ShareCause kCauses[] = {
    ShareCause::NameNotFound, ShareCause::ConnectionRefused, ShareCause::NoRoute,
    ShareCause::NoAnswer,     ShareCause::ConnectionCut,     ShareCause::AccessDenied,
    ShareCause::LogonFailure, ShareCause::LoginRequired,     ShareCause::NtlmRefused,
    ShareCause::Smb1Only,     ShareCause::ClientNotStarted,  ShareCause::ClientExited,
    ShareCause::ClientFailed, ShareCause::TooManyShares,     ShareCause::Unknown,
};

// The rest of --help: the exit statuses, and the phrase that starts the
// first error line for each cause.
std::string FailureHelp()
{
    std::string text =
        "\n"
        "Exit status: 0 the whole list was read (also at level 1); 1 the machine could not\n"
        "be reached, did not answer, cut the connection or the listing failed, before any\n"
        "share; 2 usage error; 3 the machine refused (access denied, logon failure, a login\n"
        "required, NTLM refused); 4 a partial list (shares came, then a failure or a bound:\n"
        "1,000,000 shares or 64 MiB of them); 5 the output could not be written; 6 the\n"
        "client library could not start, or ended its process; 7 the client library failed\n"
        "on the machine's answer (crashed, or hung past 60 s); 8 of several machines, some\n"
        "were listed whole and some not (otherwise the first machine's status).\n"
        "\n"
        "On a failure the first line on standard error is PHRASE: NT_STATUS_...: details, or\n"
        "PHRASE: status N: details where the client library named no NT status. The phrases,\n"
        "with the exit status when no share came (4 when some did):\n";
    for (const ShareCause cause : kCauses) {
        ShareListing none;
        none.cause = cause;
        const char* phrase = ShareCausePhrase(cause);
        text += "  ";
        text += phrase;
        text += std::string(std::max<std::size_t>(2, 32 - std::strlen(phrase)), ' ');
        text += cause == ShareCause::TooManyShares ? "4" : std::to_string(ExitStatusFor(none));
        text += '\n';
    }
    return text;
}

// --level's value; false for anything else.
bool ParseLevel(const char* text, ShareLevels& levels)
{
    if (std::strcmp(text, "auto") == 0)
        levels = ShareLevels::Auto;
    else if (std::strcmp(text, "1") == 0)
        levels = ShareLevels::Level1;
    else if (std::strcmp(text, "2") == 0)
        levels = ShareLevels::Level2;
    else
        return false;
    return true;
}

// Takes --level out of `rest`: it applies to every listing, also after
// --discover --shares. False for a value it does not take.
bool TakeLevel(std::vector<char*>& rest, ShareLevels& levels)
{
    for (std::size_t i = 1; i < rest.size() && std::strcmp(rest[i], "--") != 0;) {
        const char* arg = rest[i];
        if (std::strncmp(arg, "--level", 7) != 0 || (arg[7] != '\0' && arg[7] != '=')) {
            ++i;
            continue;
        }
        const bool separate = arg[7] == '\0';
        const char* value = !separate ? arg + 8 : (i + 1 < rest.size() ? rest[i + 1] : "");
        if (!ParseLevel(value, levels))
            return false;
        rest.erase(rest.begin() + std::ptrdiff_t(i),
                   rest.begin() + std::ptrdiff_t(i + (separate ? 2 : 1)));
    }
    return true;
}

int PrintHelp()
{
    std::fputs(Usage().c_str(), stdout);
    std::fputs(FailureHelp().c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    std::fprintf(stderr, "lanscry-list: cannot write the help: %s\n", std::strerror(errno));
    return kExitWriteFailed;
}

int PrintVersion()
{
    std::printf("lanscry-list %s\n", LANSCRY_VERSION);
    return std::fflush(stdout) == 0 ? 0 : kExitWriteFailed;
}

// What the arguments other than the login options and --level ask for.
struct Command {
    std::vector<const char*> machines;  // as given
    std::vector<ListTarget> found;      // by --discover --shares
    bool discovered = false;
};

// Reads the other arguments (rest[0] is the program) into `command`. An exit
// status when they are answered already: --help, --version, --discover
// without --shares, or a usage error.
std::optional<int> ReadCommand(std::vector<char*>& rest, Command& command)
{
    const int restCount = int(rest.size());
    bool optionsEnded = false;
    for (int i = 1; i < restCount; ++i) {
        const char* arg = rest[std::size_t(i)];
        if (optionsEnded) {
            command.machines.push_back(arg);
        } else if (std::strcmp(arg, "--discover") == 0 && command.machines.empty()) {
            const int status = RunDiscover(restCount, rest.data(), i, &command.found);
            if (status != kDiscoverListShares) {
                BurnEnvironmentVariable(kPasswordVariable);
                return status;
            }
            command.discovered = true;
            break;
        } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            return PrintHelp();
        } else if (std::strcmp(arg, "--version") == 0) {
            return PrintVersion();
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return UsageError("unknown option '" + EscapeUtf8(arg) + "'");
        } else {
            command.machines.push_back(arg);
        }
    }
    return std::nullopt;
}

// The machines to list: those found, then those given (each with a port
// the client library can use), else this computer. A usage error otherwise.
std::optional<int> TargetsOf(Command& command, std::vector<ListTarget>& targets)
{
    targets = std::move(command.found);
    for (const char* machine : command.machines) {
        const std::u16string typed = Utf8ToUtf16(machine);
        if (!MachinePortUsable(typed)) {
            std::fprintf(stderr,
                         "lanscry-list: %s names port %s: the client library connects to port "
                         "445 only and has no setting for another\n",
                         EscapeField(typed).c_str(), EscapeField(MachinePort(typed)).c_str());
            return kExitUsage;
        }
        targets.push_back({typed, typed, {}});
    }
    if (targets.empty() && !command.discovered)
        targets.push_back({});
    return std::nullopt;
}

// Lists `targets` with the login sources that `choice` leaves.
int ListTargets(const std::vector<ListTarget>& targets, CredentialChoice& choice,
                ShareLevels levels, bool machineField)
{
    const bool ccache = CurrentShareCredentials() == ShareCredentials::KerberosCcache;
    ListOptions options;
    options.sources = SourcesForChoice(choice, ccache, true);
    options.login = std::move(choice.login);
    choice.login.reset();
    // The Secret Service is asked only when a saved login's turn comes.
    options.findSaved = PluginSavedLoginFinder(stderr);
    options.levels = levels;
    options.machineField = machineField;
    options.helperPath = DefaultListingHelperPath();
    const int status = ListMachines(targets, options, stdout, stderr);
    options.login.reset();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // The login options first, so that a password in the arguments is
    // overwritten before anything else runs.
    LoginStart start;
    if (!TakeLoginOptions(argc, argv, start))
        return UsageError(start.error);
    std::vector<char*> rest;
    rest.push_back(argv[0]);
    for (std::string& arg : start.rest)
        rest.push_back(arg.data());
    ShareLevels levels = ShareLevels::Auto;
    if (!TakeLevel(rest, levels))
        return UsageError("--level takes 1, 2 or auto");
    Command command;
    if (const std::optional<int> answered = ReadCommand(rest, command))
        return *answered;
    std::vector<ListTarget> targets;
    if (const std::optional<int> refused = TargetsOf(command, targets))
        return *refused;

    CredentialChoice choice;
    std::string credentialError;
    if (!SettleLogin(start, ProcessCredentialEnvironment(), choice, credentialError)) {
        std::fprintf(stderr, "lanscry-list: %s\n", credentialError.c_str());
        return kExitUsage;
    }
    return ListTargets(targets, choice, levels, command.discovered || targets.size() > 1);
}
