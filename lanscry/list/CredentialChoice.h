// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Settling the login options: where the password comes from (the argument,
// PASSWD, the terminal, -A's file) and which sources a listing may then use.
// Reading PASSWD, asking on the terminal and reading the file go through
// CredentialEnvironment, so tests can stand in for them.

#include "LoginOptions.h"

#include "shares/CredentialPlan.h"
#include "shares/Login.h"

#include <functional>
#include <optional>
#include <string>

// The environment variable that may hold the password of a -U without one.
inline constexpr char kPasswordVariable[] = "PASSWD";

struct CredentialEnvironment {
    // The value of an environment variable, or null.
    std::function<const char*(const char* name)> getEnv;
    // Whether standard input is a terminal.
    bool stdinIsTerminal = false;
    // Asks for a password on the terminal without echo; false when it could not.
    std::function<bool(const std::string& prompt, SecretText& password)> askPassword;
    // Reads an authentication file; false, with `error`, when it cannot be read
    // or other users may read it.
    std::function<bool(const std::string& path, SecretText& text, std::string& error)> readFile;
};

// The environment of this process: getenv, isatty(0), AskPasswordOnTerminal
// and ReadAuthenticationFile.
CredentialEnvironment ProcessCredentialEnvironment();

// What lanscry-list presents, once the arguments are settled.
struct CredentialChoice {
    std::optional<Login> login;  // a given login, tried alone
    KerberosUse kerberos = KerberosUse::Desired;
    bool anonymousOnly = false;  // -N without a user: no ticket, no saved login
};

// Settles the arguments: a user without a password takes PASSWD, else asks
// on a terminal, else fails; -N gives an empty password instead. False, with
// `error`, when no password can be had or the file fails.
bool ResolveCredentials(const CredentialArguments& parsed, const CredentialEnvironment& env,
                        CredentialChoice& choice, std::string& error);

// The sources that a choice leaves to the plan, given whether the user has a
// Kerberos credential cache and whether a Secret Service can be asked.
AvailableSources SourcesForChoice(const CredentialChoice& choice, bool ccachePresent,
                                  bool secretServicePresent);
