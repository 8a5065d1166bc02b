// SPDX-License-Identifier: GPL-3.0-or-later
#include "CredentialOptions.h"

#include "shares/WipeSecret.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// Carries a login from the command line to the sources a listing may use. ParseCredentialArguments
// sorts the arguments into a CredentialArguments, ResolveCredentials turns that into a
// CredentialChoice by way of the file, environment and terminal hooks, and SourcesForChoice maps
// the choice to the permitted sources. The two Burn functions overwrite passwords in place in argv
// and the environment, so they must run after the arguments have been copied and PASSWD has been
// read.
extern char** environ;

namespace {

// The most an authentication file may hold.
constexpr std::size_t kAuthenticationFileLimit = 65536;

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return text.rfind(prefix, 0) == 0;
}

std::string_view Trimmed(std::string_view text)
{
    // The '\r' lets files with Windows line ends parse like others. The result is a view into
    // `text` and lives no longer than it does.
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Splits "DOMAIN\USER" (or DOMAIN/USER) at the first separator.
void SplitDomainUser(std::string_view text, std::string& domain, std::string& user)
{
    // Only the first separator counts: "DOM\a/b" is domain "DOM" and user "a/b".
    const std::size_t sep = text.find_first_of("\\/");
    if (sep == std::string_view::npos) {
        // Clearing matters when -U is repeated: the domain of the earlier one must not stick to
        // the later user.
        domain.clear();
        user.assign(text);
        return;
    }
    domain.assign(text.substr(0, sep));
    user.assign(text.substr(sep + 1));
}

bool ParseKerberos(const std::string& value, std::optional<KerberosUse>& kerberos,
                   std::string& error)
{
    // The words are matched exactly, in lower case. On an error `kerberos` keeps its former value.
    if (value == "required")
        kerberos = KerberosUse::Required;
    else if (value == "desired")
        kerberos = KerberosUse::Desired;
    else if (value == "off")
        kerberos = KerberosUse::Off;
    else {
        error = "--use-kerberos takes required, desired or off, not '" + value + "'";
        return false;
    }
    return true;
}

// An option with a value: "-Xvalue", "-X value", "--long=value", "--long value".
// Returns true when args[i] is the option; `value` is null when it lacks one.
bool ValueOption(const std::vector<std::string>& args, std::size_t& i, const char* shortName,
                 const char* longName, const std::string*& value, std::string& inlineValue)
{
    // This reference stays on the option itself even after `i` moves on to its value below.
    const std::string& arg = args[i];
    value = nullptr;
    const std::string longEq = std::string(longName) + "=";
    // "-Ubob" gives "bob" through `inlineValue`, while a bare "-U" takes the next argument.
    // `shortName` is null for an option that has only a long form.
    if (shortName && StartsWith(arg, shortName)) {
        if (arg.size() > std::strlen(shortName)) {
            inlineValue = arg.substr(std::strlen(shortName));
            value = &inlineValue;
        } else if (i + 1 < args.size()) {
            // Advancing `i` keeps the caller's loop from reading the value as an argument of its
            // own. Whatever comes next is taken, so "-U -N" names a user "-N".
            value = &args[++i];
        }
        return true;
    }
    if (StartsWith(arg, longEq.c_str())) {
        // "--user=" yields an empty value, not a null one; callers that need text must test for
        // both.
        inlineValue = arg.substr(longEq.size());
        value = &inlineValue;
        return true;
    }
    if (arg == longName) {
        if (i + 1 < args.size())
            value = &args[++i];
        // Still true when nothing follows, so that the caller reports the missing value instead of
        // passing the option on as unknown.
        return true;
    }
    return false;
}

}  // namespace

void ParseUserArgument(const std::string& value, CredentialArguments& parsed)
{
    parsed.userGiven = true;
    // The first '%' ends the name, so a password may contain more of them: "DOM\bob%a%b" gives
    // user "bob" in "DOM" with password "a%b".
    const std::size_t percent = value.find('%');
    const std::string_view name = std::string_view(value).substr(0, percent);
    SplitDomainUser(name, parsed.domain, parsed.user);
    // "bob%" counts as a given, empty password, which differs from "bob", where one still has to
    // be found.
    parsed.passwordGiven = percent != std::string::npos;
    // Assigned in both cases, so "-U a%x -U b" does not leave the first password with the second
    // user.
    parsed.password.Assign(parsed.passwordGiven ? std::string_view(value).substr(percent + 1)
                                                : std::string_view());
}

bool ParseCredentialArguments(const std::vector<std::string>& args, CredentialArguments& parsed,
                              std::vector<std::string>& rest, std::string& error)
{
    // Both outputs are reset first, so a caller may reuse them between calls.
    parsed = CredentialArguments();
    rest.clear();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            // The "--" itself is passed on as well, so that whoever reads `rest` also knows where
            // options end.
            rest.insert(rest.end(), args.begin() + (std::ptrdiff_t)i, args.end());
            break;
        }
        const std::string* value = nullptr;
        std::string inlineValue;
        if (ValueOption(args, i, "-U", "--user", value, inlineValue)) {
            if (!value || value->empty()) {
                error = "-U/--user needs a user name: [DOMAIN\\]USER[%PASSWORD]";
                return false;
            }
            ParseUserArgument(*value, parsed);
            // Wipes the copy made for a joined form such as "-Ubob%x". It has to come after
            // ParseUserArgument, which reads the value through this string.
            WipeString(inlineValue);
        } else if (ValueOption(args, i, "-A", "--authentication-file", value, inlineValue)) {
            if (!value || value->empty()) {
                error = "-A/--authentication-file needs a file name";
                return false;
            }
            parsed.authenticationFile = *value;
        } else if (ValueOption(args, i, nullptr, "--use-kerberos", value, inlineValue)) {
            // Only a missing value is caught here; an empty one goes on to ParseKerberos, which
            // refuses it like any unknown word.
            if (!value) {
                error = "--use-kerberos takes required, desired or off";
                return false;
            }
            if (!ParseKerberos(*value, parsed.kerberos, error))
                return false;
        } else if (arg == "-N" || arg == "--no-pass") {
            parsed.noPass = true;
        } else if (arg == "-k") {
            // Shares its field with --use-kerberos, so whichever of the two comes last on the
            // command line wins.
            parsed.kerberos = KerberosUse::Required;
        } else {
            rest.push_back(arg);
        }
    }
    // The conflicts are tested after the loop, so the order of the options makes no difference.
    if (parsed.userGiven && !parsed.authenticationFile.empty()) {
        error = "give the login with -U or with -A, not both";
        return false;
    }
    // "-N -U bob" passes, but "-N -U bob%" does not, since even an empty password after '%' counts
    // as given.
    if (parsed.noPass && (parsed.passwordGiven || !parsed.authenticationFile.empty())) {
        error = "-N/--no-pass says there is no password, but one was given";
        return false;
    }
    return true;
}

bool ParseAuthenticationFile(std::string_view text, Login& login, std::string& error)
{
    // Drops whatever the caller's login held; on a failure further down it may be left partly
    // filled.
    login = Login();
    bool userSeen = false;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // A last line without '\n' empties the text, which ends the loop after that line has been
        // handled.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank lines and comments are skipped, so the number in a message matches
        // the one an editor shows.
        ++lineNumber;
        const std::string_view line = Trimmed(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        // Splitting at the first '=' lets a value contain others: "password = a=b" gives "a=b".
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            error = "line " + std::to_string(lineNumber) + " is not 'name = value'";
            return false;
        }
        const std::string_view name = Trimmed(line.substr(0, eq));
        // Blanks around the value are cut off, so a password from the file cannot begin or end
        // with one.
        const std::string_view value = Trimmed(line.substr(eq + 1));
        if (name == "username") {
            std::string domain;
            SplitDomainUser(value, domain, login.user);
            // A user name without a domain leaves the one from an earlier domain line in place.
            if (!domain.empty())
                login.domain = domain;
            // Lets the domain branch tell the two orders apart: "domain = A" before "username =
            // B\bob" is replaced by B, and after it is ignored.
            userSeen = true;
        } else if (name == "password") {
            login.password.Assign(value);
        } else if (name == "domain") {
            // A domain in the user name wins over this line.
            if (login.domain.empty() || !userSeen)
                login.domain.assign(value);
        } else {
            error = "line " + std::to_string(lineNumber) + ": unknown name '" + std::string(name) +
                    "' (username, password or domain)";
            return false;
        }
    }
    // The second test catches a line such as "username = DOM\", which was seen but names nobody.
    if (!userSeen || login.user.empty()) {
        error = "no 'username =' line";
        return false;
    }
    return true;
}

bool ResolveCredentials(const CredentialArguments& parsed, const CredentialEnvironment& env,
                        CredentialChoice& choice, std::string& error)
{
    choice = CredentialChoice();
    choice.kerberos = parsed.kerberos.value_or(KerberosUse::Desired);
    if (!parsed.authenticationFile.empty()) {
        // Holds the file's contents while the parser walks over views of them, so it must stay
        // alive until parsing is done.
        SecretText text;
        std::string readError;
        if (!env.readFile(parsed.authenticationFile, text, readError)) {
            error = parsed.authenticationFile + ": " + readError;
            return false;
        }
        Login login;
        std::string parseError;
        if (!ParseAuthenticationFile(text.view(), login, parseError)) {
            error = parsed.authenticationFile + ": " + parseError;
            return false;
        }
        // Set after parsing, because ParseAuthenticationFile starts by resetting the whole login.
        login.kerberos = choice.kerberos;
        choice.login = std::move(login);
        return true;
    }
    if (!parsed.userGiven) {
        // -N alone: anonymous, with no saved login and no ticket.
        choice.anonymousOnly = parsed.noPass;
        return true;
    }
    Login login;
    login.user = parsed.user;
    login.domain = parsed.domain;
    login.kerberos = choice.kerberos;
    // The order of these branches is the order of precedence: a password in the argument beats
    // PASSWD, and -N keeps both PASSWD and the prompt from being consulted.
    if (parsed.passwordGiven) {
        login.password = parsed.password;
    } else if (parsed.noPass || login.user.empty()) {
        login.password.Clear();
    } else if (const char* fromEnv = env.getEnv ? env.getEnv("PASSWD") : nullptr) {
        // An unset getEnv hook is treated like an unset variable, and the search goes on to the
        // terminal.
        login.password.Assign(fromEnv);
    } else if (env.stdinIsTerminal && env.askPassword) {
        const std::string shown =
            login.domain.empty() ? login.user : login.domain + "\\" + login.user;
        if (!env.askPassword("Password for [" + shown + "]:", login.password)) {
            error = "no password could be read from the terminal";
            return false;
        }
    } else {
        // Reached when standard input is no terminal, as in a script, so the program fails with
        // advice instead of waiting for an answer.
        error = "no password for " + login.user +
                ": give it after '%', in PASSWD or in a file for -A, or run on a terminal to "
                "be asked (-N: none)";
        return false;
    }
    choice.login = std::move(login);
    return true;
}

AvailableSources SourcesForChoice(const CredentialChoice& choice, bool ccachePresent,
                                  bool secretServicePresent)
{
    AvailableSources sources;
    // The login comes first: with one present, neither the Kerberos mode nor the two presence
    // flags change which sources are enabled.
    if (choice.login) {
        sources.explicitLogin = true;
        sources.anonymous = false;
        return sources;
    }
    if (choice.anonymousOnly)
        return sources;  // anonymous alone
    // The presence flags are copied, not assumed, so a mode that allows a source does not enable
    // it when the system lacks it.
    switch (choice.kerberos) {
    case KerberosUse::Required:
        sources.kerberosCcache = ccachePresent;
        sources.anonymous = false;
        break;
    case KerberosUse::Desired:
        sources.kerberosCcache = ccachePresent;
        sources.savedLogin = secretServicePresent;
        break;
    case KerberosUse::Off: sources.savedLogin = secretServicePresent; break;
    }
    return sources;
}

CredentialEnvironment ProcessCredentialEnvironment()
{
    CredentialEnvironment env;
    env.getEnv = [](const char* name) -> const char* { return std::getenv(name); };
    env.stdinIsTerminal = isatty(0) == 1;
    // Both hooks are the real functions defined below; a test can put its own in their place.
    env.askPassword = AskPasswordOnTerminal;
    env.readFile = ReadAuthenticationFile;
    return env;
}

void BurnPasswordArguments(int argc, char** argv)
{
    // Keeps the user name readable and overwrites only what follows the first '%', the same split
    // as in ParseUserArgument. The argument's own memory is changed, so the pointers in argv stay
    // valid.
    const auto burnAfterPercent = [](char* value) {
        if (char* percent = value ? std::strchr(value, '%') : nullptr)
            WipeSecret(percent + 1, std::strlen(percent + 1));
    };
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        // Stops where ParseCredentialArguments stops: what follows "--" is not an option, even if
        // it looks like one.
        if (std::strcmp(arg, "--") == 0)
            break;
        // The separate, joined and "--user=" forms mirror those that ValueOption accepts; a new
        // spelling there needs a branch here.
        if (std::strcmp(arg, "-U") == 0 || std::strcmp(arg, "--user") == 0) {
            if (i + 1 < argc)
                burnAfterPercent(argv[++i]);
        } else if (std::strncmp(arg, "-U", 2) == 0) {
            burnAfterPercent(arg + 2);
        } else if (std::strncmp(arg, "--user=", 7) == 0) {
            burnAfterPercent(arg + 7);
        }
    }
}

void BurnEnvironmentVariable(const char* name)
{
    const std::size_t length = std::strlen(name);
    // Goes through the whole list, so a name that occurs twice is wiped twice. The test for '='
    // keeps "PASSWD" from matching an entry such as "PASSWD2=x".
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            WipeSecret(*entry + length + 1, std::strlen(*entry + length + 1));
    // Has to come last: once the entry has left `environ`, the loop could no longer find its text
    // to overwrite.
    unsetenv(name);
}

bool AskPasswordOnTerminal(const std::string& prompt, SecretText& password)
{
    termios saved{};
    // Fails when standard input is not a terminal, before anything has been printed or changed.
    if (tcgetattr(0, &saved) != 0)
        return false;
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // With ECHO off, ECHONL still shows the line end, so the next output does not land on the
    // prompt's line.
    quiet.c_lflag |= ECHONL;
    // The prompt goes to stderr, which keeps it out of redirected standard output.
    std::fprintf(stderr, "%s ", prompt.c_str());
    std::fflush(stderr);
    // TCSAFLUSH also discards input that was typed but not yet read, so keys pressed before the
    // prompt do not become part of the password.
    if (tcsetattr(0, TCSAFLUSH, &quiet) != 0)
        return false;
    char buffer[1024];
    std::size_t length = 0;
    bool ended = false;
    // Reading straight from the descriptor leaves no copy of the password in a stdio buffer. A
    // line that fills all 1024 bytes before its '\n' leaves `ended` false and is refused, not cut
    // short.
    while (length < sizeof buffer) {
        char c = 0;
        const ssize_t n = read(0, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n') {
            // A bare Enter is a valid, empty password; end of input counts only when some bytes
            // came before it.
            ended = n > 0 || length > 0;
            break;
        }
        buffer[length++] = c;
    }
    // Each way out of the loop passes through here, so echo comes back after a read error as well.
    tcsetattr(0, TCSAFLUSH, &saved);
    if (ended)
        password.Assign(std::string_view(buffer, length));
    WipeSecret(buffer, sizeof buffer);
    return ended;
}

bool ReadAuthenticationFile(const std::string& path, SecretText& text, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The checks ask the open descriptor and not the path, so they hold for the very file that is
    // read below, even if the path is replaced meanwhile.
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        ok = false;
    } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // Four octal digits and the final null fit. A mode of 0644 has the bits 044 for group and
        // others and is refused; 0600 has none and passes.
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        error = std::string("other users may read or change it (mode ") + mode +
                "); allow only its owner: chmod 600";
        ok = false;
    } else if (std::uint64_t(st.st_size) > kAuthenticationFileLimit) {
        error = "larger than an authentication file can be";
        ok = false;
    }
    if (ok) {
        // Allocated at full size at once, because a growing string would leave earlier copies
        // behind in freed memory, out of reach of the wipe below.
        std::string buffer(kAuthenticationFileLimit, '\0');
        std::size_t length = 0;
        for (;;) {
            const ssize_t n = read(fd, buffer.data() + length, buffer.size() - length);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = std::strerror(errno);
                ok = false;
            }
            // read() may return less than asked for, so the loop goes on until end of file, an
            // error or a full buffer. `length` is advanced inside the condition, and only when
            // bytes arrived.
            if (n <= 0 || (length += std::size_t(n)) == buffer.size())
                break;
        }
        if (ok)
            text.Assign(std::string_view(buffer.data(), length));
        // Runs after a failed read too, since part of the file may already be in the buffer.
        WipeSecret(buffer.data(), buffer.size());
    }
    close(fd);
    return ok;
}
