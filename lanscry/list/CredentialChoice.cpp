// SPDX-License-Identifier: GPL-3.0-or-later
#include "CredentialChoice.h"

#include "AuthenticationFile.h"
#include "ListFormat.h"
#include "TerminalPassword.h"

#include <cstdlib>
#include <unistd.h>

namespace {

// The login of -A's file, with the Kerberos use of the arguments.
bool LoginFromFile(const std::string& path, const CredentialEnvironment& env, Login& login,
                   std::string& error)
{
    // Must outlive the parsing below, which works on a view of it.
    SecretText text;
    std::string readError;
    if (!env.readFile(path, text, readError)) {
        // The path is escaped because it comes from the command line and ends up in a message.
        error = EscapeUtf8(path) + ": " + readError;
        return false;
    }
    std::string parseError;
    if (!ParseAuthenticationFile(text.view(), login, parseError)) {
        error = EscapeUtf8(path) + ": " + parseError;
        return false;
    }
    return true;
}

// The password of -U: given after '%', none (-N, or the anonymous "%"),
// PASSWD, or asked on the terminal, in this order.
bool SettlePassword(const CredentialArguments& parsed, const CredentialEnvironment& env,
                    Login& login, std::string& error)
{
    // Tested by flag and not by content, so "bob%" settles on an empty password and asks nobody.
    if (parsed.passwordGiven) {
        login.password = parsed.password;
    } else if (parsed.noPass || login.user.empty()) {
        // A user argument such as "DOM\" leaves the user name empty and ends here too, without a
        // question.
        login.password.Clear();
    } else if (const char* fromEnv = env.getEnv ? env.getEnv(kPasswordVariable) : nullptr) {
        // A PASSWD that is set but empty is not null, so it counts as an empty password and no
        // prompt follows.
        login.password.Assign(fromEnv);
    } else if (env.stdinIsTerminal && env.askPassword) {
        // Gives "DOM\bob" with a domain and plain "bob" without one.
        const std::string shown =
            login.domain.empty() ? login.user : login.domain + "\\" + login.user;
        if (!env.askPassword("Password for [" + shown + "]:", login.password)) {
            error = "no password could be read from the terminal";
            return false;
        }
    } else {
        error = "no password for " + EscapeUtf8(login.user) +
                ": give it after '%', in PASSWD or in a file for -A, or run on a terminal to "
                "be asked (-N: none)";
        return false;
    }
    return true;
}

}  // namespace

bool ResolveCredentials(const CredentialArguments& parsed, const CredentialEnvironment& env,
                        CredentialChoice& choice, std::string& error)
{
    // Starts from the defaults, so nothing of an earlier choice remains when a step below fails.
    choice = CredentialChoice();
    choice.kerberos = parsed.kerberos.value_or(KerberosUse::Desired);
    if (!parsed.authenticationFile.empty()) {
        Login login;
        if (!LoginFromFile(parsed.authenticationFile, env, login, error))
            return false;
        // The file format has no Kerberos line, so the value always comes from the arguments.
        login.kerberos = choice.kerberos;
        choice.login = std::move(login);
        return true;
    }
    if (!parsed.userGiven) {
        // -N alone: anonymous, with no saved login and no ticket.
        choice.anonymousOnly = parsed.noPass;
        // `login` stays empty on this path, which is how SourcesForChoice tells it from a given
        // login.
        return true;
    }
    Login login;
    login.user = parsed.user;
    login.domain = parsed.domain;
    login.kerberos = choice.kerberos;
    if (!SettlePassword(parsed, env, login, error))
        return false;
    // Set only once the password is settled, so a failure leaves no half-filled login in the
    // choice.
    choice.login = std::move(login);
    return true;
}

AvailableSources SourcesForChoice(const CredentialChoice& choice, bool ccachePresent,
                                  bool secretServicePresent)
{
    AvailableSources sources;
    // A given login is tried alone: its failure must not fall back to an anonymous listing.
    if (choice.login) {
        sources.explicitLogin = true;
        sources.anonymous = false;
        return sources;
    }
    if (choice.anonymousOnly)
        return sources;  // anonymous alone
    switch (choice.kerberos) {
    case KerberosUse::Required:
        // A required ticket leaves no fallback: anonymous is switched off even when no credential
        // cache is present, and the saved login is not enabled.
        sources.kerberosCcache = ccachePresent;
        sources.anonymous = false;
        break;
    case KerberosUse::Desired:
        sources.kerberosCcache = ccachePresent;
        sources.savedLogin = secretServicePresent;
        break;
    // Only the ticket is left out here; a saved login may still be used.
    case KerberosUse::Off: sources.savedLogin = secretServicePresent; break;
    }
    return sources;
}

CredentialEnvironment ProcessCredentialEnvironment()
{
    CredentialEnvironment env;
    env.getEnv = [](const char* name) -> const char* { return std::getenv(name); };
    // Descriptor 0 is also the one that AskPasswordOnTerminal reads, so the test and the prompt
    // concern the same input.
    env.stdinIsTerminal = isatty(0) == 1;
    env.askPassword = AskPasswordOnTerminal;
    env.readFile = ReadAuthenticationFile;
    return env;
}
