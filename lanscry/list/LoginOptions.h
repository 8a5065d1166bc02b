// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lanscry-list's login options, as Samba 4.17's client tools take them:
//   -U, --user=[DOMAIN\]USER[%PASSWORD]   (DOMAIN/USER too; "%" alone: anonymous)
//   -A, --authentication-file=FILE        (username =, password =, domain = lines)
//   -N, --no-pass                         (no password; alone: anonymous only)
//   --use-kerberos=required|desired|off, -k (= required)
// LoginOptionTable() is their one description: how each is spelt, whether
// its value holds a password, what it does and what --help says. The
// parsing, the overwriting of passwords in the argument memory and the help
// text all walk that table, so they cannot disagree. Pure.

#include "shares/CredentialPlan.h"
#include "shares/Login.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// One login option.
struct LoginOption {
    // Its names, the short ones first; unused slots are empty. With a value,
    // "-X" takes it as "-Xvalue" or "-X value" and "--name" as "--name=value"
    // or "--name value"; a flag is taken only as written.
    std::array<std::string_view, 3> names{};
    // The value's syntax as --help shows it; empty for a flag.
    std::string_view value{};
    // Whether a password may follow the first '%' of the value; it is then
    // overwritten in the argument memory.
    bool valueHoldsPassword = false;
    // Records the option in `parsed`; `value` is null for a flag or when the
    // value is missing. False, with `error`, when it is malformed.
    bool (*take)(const LoginOption& option, const std::string* value, CredentialArguments& parsed,
                 std::string& error) = nullptr;
    // What --help says of it; the lines after the first are indented under it.
    std::string_view help{};
};

// Every login option, in the order --help lists them.
std::span<const LoginOption> LoginOptionTable();

// One use of a login option, or one other argument, in an argument list.
struct LoginOptionUse {
    const LoginOption* option = nullptr;  // null: not a login option
    std::size_t at = 0;                   // the argument that names it
    bool hasValue = false;                // false: a flag, or the value is missing
    std::size_t valueAt = 0;              // the argument that holds the value
    std::size_t valueOffset = 0;          // where the value starts in it
};

// Walks `args` (argv without the program name) as the login options read
// them: calls `visit` for each login option (with its value, which may be the
// next argument) and each other argument, in order, until "--" stands where
// an argument starts or `visit` returns false. Returns the index of that
// "--", else args.size().
std::size_t WalkLoginArguments(std::span<const std::string_view> args,
                               const std::function<bool(const LoginOptionUse& use)>& visit);

// Takes the login options out of `args` (argv without the program name) and
// leaves every other argument, in order, in `rest`; "--" and what follows it
// go to `rest` untouched. False, with `error`, for a malformed option.
bool ParseCredentialArguments(const std::vector<std::string>& args, CredentialArguments& parsed,
                              std::vector<std::string>& rest, std::string& error);

// Splits "[DOMAIN\]USER[%PASSWORD]" into `parsed`.
void ParseUserArgument(const std::string& value, CredentialArguments& parsed);

// Splits "DOMAIN\USER" (or DOMAIN/USER) at the first separator; `domain` is
// empty without one.
void SplitDomainUser(std::string_view text, std::string& domain, std::string& user);

// The option's names joined by `separator`: "-U/--user".
std::string LoginOptionNames(const LoginOption& option, std::string_view separator);

// The column at which --help's descriptions of options start.
inline constexpr std::size_t kHelpColumn = 14;

// One option's lines of --help: "  SYNTAX" and then `help`, from kHelpColumn
// (or two blanks after a longer SYNTAX), its later lines indented to it.
std::string OptionHelpLines(std::string_view syntax, std::string_view help);

// The lines of --help that describe the login options.
std::string LoginOptionsHelp();
