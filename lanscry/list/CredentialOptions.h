// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lanscry-list's login options, as Samba 4.17's client tools take them:
//   -U, --user=[DOMAIN\]USER[%PASSWORD]   (DOMAIN/USER too; "%" alone: anonymous)
//   -A, --authentication-file=FILE        (username =, password =, domain = lines)
//   -N, --no-pass                         (no password; alone: anonymous only)
//   --use-kerberos=required|desired|off, -k (= required)
// Parsing is pure; reading PASSWD, asking on the terminal and reading the
// file go through CredentialEnvironment, so tests can stand in for them.

#include "shares/CredentialPlan.h"
#include "shares/Login.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the arguments said, before any password was looked for.
struct CredentialArguments {
    bool userGiven = false;
    std::string user;    // without domain and password
    std::string domain;  // empty: none given
    bool passwordGiven = false;
    SecretText password;
    std::string authenticationFile;  // empty: none
    bool noPass = false;
    std::optional<KerberosUse> kerberos;  // nullopt: not given
};

// Takes the login options out of `args` (argv without the program name) and
// leaves every other argument, in order, in `rest`; "--" and what follows it
// go to `rest` untouched. False, with `error`, for a malformed option.
bool ParseCredentialArguments(const std::vector<std::string>& args, CredentialArguments& parsed,
                              std::vector<std::string>& rest, std::string& error);

// Splits "[DOMAIN\]USER[%PASSWORD]" into `parsed`.
void ParseUserArgument(const std::string& value, CredentialArguments& parsed);

// Reads smbclient's authentication-file format: "name = value" lines for
// username (which may be DOMAIN\USER), password and domain; blank lines and
// lines starting with # or ; are skipped. False, with `error`, for a line
// that is none of these, or without a user name.
bool ParseAuthenticationFile(std::string_view text, Login& login, std::string& error);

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

// Overwrites, in the process's argument memory, the password part of every
// -U/--user value (after the first '%') with zero bytes, so that
// /proc/PID/cmdline no longer shows it. Call it first thing in main().
void BurnPasswordArguments(int argc, char** argv);

// Overwrites the value of NAME in the process's initial environment block
// (what /proc/PID/environ shows) with zero bytes, and removes NAME from the
// environment, so that children do not inherit it.
void BurnEnvironmentVariable(const char* name);

// Asks on standard input, which must be a terminal, with echo off; the prompt
// goes to standard error.
bool AskPasswordOnTerminal(const std::string& prompt, SecretText& password);

// Opens FILE, refuses it unless it is a regular file that neither the group
// nor others may read or write, and reads it.
bool ReadAuthenticationFile(const std::string& path, SecretText& text, std::string& error);
