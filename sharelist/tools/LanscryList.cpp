// lanscry-list [MACHINE]: prints the shares of MACHINE (default: this
// computer), one tab-separated line each, in the order the server gives.

#include "CredentialOptions.h"
#include "DiscoverCommand.h"
#include "ListFormat.h"

#include "secrets/SavedLoginStore.h"
#include "shares/CredentialEnumeration.h"
#include "shares/EnumerateShares.h"
#include "shares/MachineName.h"
#include "shares/NetapiShareSource.h"
#include "shares/Utf.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Exit statuses.
constexpr int kExitUnreachable = 1;  // no record: not reached, no answer, cut, other failures
// Also returned when the options parse well but ResolveCredentials cannot make a login of them.
constexpr int kExitUsage = 2;
constexpr int kExitRefused = 3;      // no record: access denied, logon failure
constexpr int kExitPartial = 4;      // records, then a failure or the bound
constexpr int kExitWriteFailed = 5;  // the output could not be written
constexpr int kExitNotStarted = 6;   // the client library did not start

const char kUsage[] =
    "Usage: lanscry-list [MACHINE]\n"
    "Print the shares of MACHINE (default: this computer), one line per share with five\n"
    "tab-separated fields: name, type, users, path, comment.\n"
    "MACHINE is a DNS or NetBIOS name or an IPv4 or IPv6 address, bare or as \\\\host,\n"
    "//host or smb://host (anything after the host is ignored); blanks around it go.\n"
    "Backslashes, tabs, newlines and other control characters in the server's texts are\n"
    "printed escaped (\\\\, \\t, \\n, \\r, \\e, \\xHH, \\uHHHH), so every line can be\n"
    "unescaped exactly.\n"
    "Credentials: a login given with -U or -A is tried alone. Otherwise, in this order,\n"
    "each only after the one before was refused (access denied, logon failure): the\n"
    "Kerberos ticket of your credential cache (kinit), the login saved for MACHINE in\n"
    "the desktop's Secret Service (as file managers save it; never unlocked, never\n"
    "asked for), anonymous.\n"
    "\n"
    "  -U, --user=[DOMAIN\\]USER[%PASSWORD]  log on as USER; without %PASSWORD the\n"
    "              password comes from PASSWD, else is asked for on the terminal\n"
    "              without echo\n"
    "  -A, --authentication-file=FILE  read username =, password = and domain = lines\n"
    "              from FILE (as smbclient -A does); refused if others may read it\n"
    "  -N, --no-pass  no password; alone: anonymous only (no ticket, no saved login)\n"
    "  --use-kerberos=required|desired|off  how a login uses Kerberos; required: the\n"
    "              credential cache only, never anonymous\n"
    "  -k          the same as --use-kerberos=required\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --discover [--timeout SECONDS]  list the machines found on the local link instead\n"
    "              (lanscry-list --discover --help tells more)\n"
    "\n"
    "A password in -U is overwritten in the argument memory at start, but until then\n"
    "other users can see it (ps, /proc/PID/cmdline): a short race. Use -A FILE, PASSWD\n"
    "or a login saved in the keyring instead.\n";

// The causes in the order --help lists them.
constexpr ShareCause kCauses[] = {
    ShareCause::NameNotFound, ShareCause::ConnectionRefused, ShareCause::NoRoute,
    ShareCause::NoAnswer,     ShareCause::ConnectionCut,     ShareCause::AccessDenied,
    ShareCause::LogonFailure, ShareCause::ClientNotStarted,  ShareCause::TooManyShares,
    ShareCause::Unknown,
};

// Turns a listing into the exit status. The order of the tests carries the meaning: records are
// looked at before the cause, so 12 shares followed by AccessDenied give 4, while AccessDenied
// before any share gives 3. A machine that has no shares but was listed whole gives 0.
int ExitStatusFor(const ShareListing& listing)
{
    if (listing.Whole())
        return 0;
    if (listing.records > 0)
        return kExitPartial;
    switch (listing.cause) {
    case ShareCause::AccessDenied:
    case ShareCause::LogonFailure: return kExitRefused;
    case ShareCause::ClientNotStarted: return kExitNotStarted;
    // Covers the network causes and Unknown; a cause added to ShareCause later lands here too
    // unless it gets its own case.
    default: return kExitUnreachable;
    }
}

// The rest of --help: the exit statuses, and the phrase that starts the
// first error line for each cause.
std::string FailureHelp()
{
    std::string text =
        "\n"
        "Exit status: 0 the whole list was read; 1 the machine could not be reached, did not\n"
        "answer, cut the connection or the listing failed, before any share; 2 usage error;\n"
        "3 the machine refused (access denied, logon failure); 4 a partial list (shares came,\n"
        "then a failure or the bound of 1,000,000 shares); 5 the output could not be written;\n"
        "6 the client library could not start.\n"
        "\n"
        "On a failure the first line on standard error is PHRASE: NT_STATUS_...: details, or\n"
        "PHRASE: status N: details where the client library named no NT status. The phrases,\n"
        "with the exit status when no share came (4 when some did):\n";
    for (const ShareCause cause : kCauses) {
        // Only the cause is set, so ExitStatusFor chooses by cause alone. This relies on a new
        // ShareListing having no records; otherwise the table would show 4 for these causes.
        ShareListing none;
        none.cause = cause;
        const char* phrase = ShareCausePhrase(cause);
        text += "  ";
        text += phrase;
        text += std::string(std::max<std::size_t>(2, 32 - std::strlen(phrase)), ' ');
        // The bound on shares is met only after records have come, so its status is written out
        // here. ExitStatusFor would see no records in this made-up listing and fall through to 1.
        text += cause == ShareCause::TooManyShares ? "4" : std::to_string(ExitStatusFor(none));
        text += '\n';
    }
    return text;
}

// The first line on standard error for an enumeration that was not whole.
void ReportFailure(const ShareListing& listing, const ShareCallStatus& last,
                   const std::string& shownName)
{
    // The reason may hold control characters. Escaping them keeps a newline in it from splitting
    // the error line.
    const std::string reason = EscapeField(Utf8ToUtf16(last.reason));
    // The phrase has to come first and unchanged, because the help promises it as the start of the
    // line and takes it from the same ShareCausePhrase.
    std::fprintf(stderr, "%s: ", ShareCausePhrase(listing.cause));
    if (!listing.ntStatus.empty())
        std::fprintf(stderr, "%s: ", EscapeField(Utf8ToUtf16(listing.ntStatus)).c_str());
    else
        std::fprintf(stderr, "status %u: ", (unsigned)listing.status);
    std::fprintf(stderr, "lanscry-list: cannot list the shares of %s", shownName.c_str());
    if (listing.records)
        std::fprintf(stderr, " past the first %zu", listing.records);
    std::fprintf(stderr, ": %s", Utf16ToUtf8(ShareCauseText(listing.cause)).c_str());
    // The bound is this program's own limit, so the line ends with the number and leaves out the
    // status and credentials of the last call.
    if (listing.cause == ShareCause::TooManyShares) {
        std::fprintf(stderr, " (more than %zu)\n", kShareRecordLimit);
        return;
    }
    // The status is shown in decimal and in hexadecimal, so 5 reads "status 5, 0x00000005".
    std::fprintf(stderr, "; %s (status %u, 0x%08X; credentials: %s)\n",
                 reason.empty() ? "failed" : reason.c_str(), (unsigned)last.status,
                 (unsigned)last.status, ShareCredentialsText(last.credentials));
}

}  // namespace

// Takes the login options out of the arguments, scans what is left for a machine or another mode,
// settles the credentials, then prints shares as they arrive. Every return after the parsing comes
// after the argument copies and argv have been dealt with.
int main(int argc, char** argv)
{
    // The login options first, so that a password in the arguments is
    // overwritten before anything else runs.
    std::vector<std::string> args(argv + 1, argv + argc);
    CredentialArguments parsed;
    std::vector<std::string> restArgs;
    std::string optionError;
    const bool optionsOk = ParseCredentialArguments(args, parsed, restArgs, optionError);
    // These copies may hold a password as well. They are wiped before optionsOk is tested, so the
    // usage error path is covered too.
    for (std::string& arg : args)
        WipeString(arg);
    // Has to follow the copying into args, since parsing needs the text that is overwritten here.
    BurnPasswordArguments(argc, argv);
    if (!optionsOk) {
        std::fprintf(stderr, "lanscry-list: %s\n%s", optionError.c_str(), kUsage);
        BurnEnvironmentVariable("PASSWD");
        return kExitUsage;
    }
    // An argv-like array for the scan below and for RunDiscover, with the program name at index 0.
    // Its pointers, and later machine, point into the strings of restArgs, so that vector must not
    // be changed from here on. No null pointer ends the array; restCount is its only bound.
    std::vector<char*> rest;
    rest.push_back(argv[0]);
    for (std::string& arg : restArgs)
        rest.push_back(arg.data());
    const int restCount = int(rest.size());

    const char* machine = nullptr;
    bool optionsEnded = false;
    for (int i = 1; i < restCount; ++i) {
        const char* arg = rest[std::size_t(i)];
        // Counts only ahead of a machine name: in "HOST --discover" the word falls through to the
        // unknown option error. RunDiscover gets the index as well as the whole array, so it can
        // tell where the word stood.
        if (!optionsEnded && std::strcmp(arg, "--discover") == 0 && !machine) {
            BurnEnvironmentVariable("PASSWD");
            return RunDiscover(restCount, rest.data(), i);
        }
        if (!optionsEnded && (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)) {
            std::fputs(kUsage, stdout);
            std::fputs(FailureHelp().c_str(), stdout);
            // Output to stdout is buffered, so a full disk may show only at the flush; without
            // this test the program would report success.
            if (std::fflush(stdout) == 0)
                return 0;
            std::fprintf(stderr, "lanscry-list: cannot write the help: %s\n", std::strerror(errno));
            return kExitWriteFailed;
        }
        if (!optionsEnded && std::strcmp(arg, "--version") == 0) {
            std::printf("lanscry-list %s\n", LANSCRY_VERSION);
            return std::fflush(stdout) == 0 ? 0 : kExitWriteFailed;
        }
        // After this word the option tests are skipped, so a machine name may begin with a dash.
        if (!optionsEnded && std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is not an option and is taken as the machine name.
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

    CredentialChoice choice;
    std::string credentialError;
    const bool resolved =
        ResolveCredentials(parsed, ProcessCredentialEnvironment(), choice, credentialError);
    // Comes after ResolveCredentials, which may take the password from PASSWD, and before the
    // result is tested, so that success and failure both pass through it.
    BurnEnvironmentVariable("PASSWD");
    if (!resolved) {
        std::fprintf(stderr, "lanscry-list: %s\n", credentialError.c_str());
        return kExitUsage;
    }

    // No argument and an empty one both lead to an empty server, which the messages call "this
    // computer". Otherwise the user's text is shown escaped.
    const std::u16string server = machine ? Utf8ToUtf16(machine) : std::u16string();
    const std::string shownName =
        MachineHost(server).empty() ? "this computer" : EscapeField(server);

    // The Secret Service is asked only when the saved login's turn comes.
    const std::unique_ptr<SavedLoginStore> store = CreateSecretServiceLoginStore();
    const bool ccache = CurrentShareCredentials() == ShareCredentials::KerberosCcache;
    const AvailableSources sources = SourcesForChoice(choice, ccache, true);
    NetapiShareSource source;
    bool writeFailed = false;
    // Each share is written as it is delivered, so a listing that fails midway has still printed
    // its first records. A failed write is only remembered here: the callback returns nothing and
    // cannot stop the enumeration.
    const CredentialListing attempts = EnumerateWithCredentials(
        source, server,
        [&](std::unique_ptr<ShareItem> item) {
            const std::string line = FormatShareLine(*item);
            if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size())
                writeFailed = true;
        },
        sources, choice.login, SavedLoginFinderFor(*store));
    // The login is dropped as soon as the attempts are over; the reporting below does not need it.
    choice.login.reset();
    const ShareListing& listing = attempts.listing;
    // The flush stands first so that it runs even when a write has already failed. A write failure
    // outranks the listing's own result: a whole list sent to a full disk gives 5, not 0.
    if (std::fflush(stdout) != 0 || writeFailed) {
        std::fprintf(stderr, "lanscry-list: cannot write the list: %s\n", std::strerror(errno));
        return kExitWriteFailed;
    }
    // Nothing was tried, so the listing and the last call have nothing to report. This must be
    // handled before ReportFailure, and it keeps the same "PHRASE: ..." form for the first line.
    if (!attempts.presented) {
        std::fprintf(stderr,
                     "%s: lanscry-list: cannot list the shares of %s: no credentials to present "
                     "(Kerberos is required and there is no credential cache; kinit first)\n",
                     ShareCausePhrase(ShareCause::LogonFailure), shownName.c_str());
        return kExitRefused;
    }
    if (!listing.Whole())
        ReportFailure(listing, source.LastCall(), shownName);
    return ExitStatusFor(listing);
}
