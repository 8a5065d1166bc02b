// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoginOptions.h"

#include "ListFormat.h"

namespace {

// Recognises the login options by one table, kLoginOptions, which serves both the parsing and the
// help. WalkLoginArguments matches each argument against it and hands the result to a visitor.
// ParseCredentialArguments supplies a visitor that runs the option's `take` function to fill
// CredentialArguments and keeps other arguments in `rest`. A `take` function that returns false
// with `error` set stops the walk. Contradictions between options are looked for after the walk,
// so their order does not matter there.
bool TakeUser(const LoginOption& option, const std::string* value, CredentialArguments& parsed,
              std::string& error)
{
    if (!value || value->empty()) {
        error = LoginOptionNames(option, "/") + " needs a user name: " + std::string(option.value);
        return false;
    }
    ParseUserArgument(*value, parsed);
    return true;
}

// An empty name must be refused here, because CheckCombination reads an empty authenticationFile
// as -A not given.
bool TakeAuthenticationFile(const LoginOption& option, const std::string* value,
                            CredentialArguments& parsed, std::string& error)
{
    if (!value || value->empty()) {
        error = LoginOptionNames(option, "/") + " needs a file name";
        return false;
    }
    parsed.authenticationFile = *value;
    return true;
}

bool TakeNoPass(const LoginOption&, const std::string*, CredentialArguments& parsed, std::string&)
{
    parsed.noPass = true;
    return true;
}

bool TakeKerberosUse(const LoginOption& option, const std::string* value,
                     CredentialArguments& parsed, std::string& error)
{
    const std::string takes = LoginOptionNames(option, "/") + " takes required, desired or off";
    // Null means that no value came. An empty one, as in --use-kerberos=, goes on to the last
    // branch and is quoted there.
    if (!value) {
        error = takes;
        return false;
    }
    if (*value == "required")
        parsed.kerberos = KerberosUse::Required;
    else if (*value == "desired")
        parsed.kerberos = KerberosUse::Desired;
    else if (*value == "off")
        parsed.kerberos = KerberosUse::Off;
    else {
        error = takes + ", not '" + EscapeUtf8(*value) + "'";
        return false;
    }
    return true;
}

// Writes the same field as TakeKerberosUse, so the later option wins: -k --use-kerberos=off ends
// as Off.
bool TakeKerberosRequired(const LoginOption&, const std::string*, CredentialArguments& parsed,
                          std::string&)
{
    parsed.kerberos = KerberosUse::Required;
    return true;
}

// An empty `value` makes the option a flag. Readers of `names` skip empty entries, as an option
// may have a single name.
constexpr LoginOption kLoginOptions[] = {
    {.names = {"-U", "--user"},
     .value = "[DOMAIN\\]USER[%PASSWORD]",
     .valueHoldsPassword = true,
     .take = TakeUser,
     .help = "log on as USER; without %PASSWORD the\n"
             "password comes from PASSWD, else is asked for on the terminal\n"
             "without echo"},
    {.names = {"-A", "--authentication-file"},
     .value = "FILE",
     .take = TakeAuthenticationFile,
     .help = "read username =, password = and domain = lines\n"
             "from FILE (as smbclient -A does); refused if others may read it"},
    {.names = {"-N", "--no-pass"},
     .take = TakeNoPass,
     .help = "no password; alone: anonymous only (no ticket, no saved login)"},
    {.names = {"--use-kerberos"},
     .value = "required|desired|off",
     .take = TakeKerberosUse,
     .help = "how a login uses Kerberos; required: the\n"
             "credential cache only, never anonymous"},
    {.names = {"-k"}, .take = TakeKerberosRequired, .help = "the same as --use-kerberos=required"},
};

bool IsLongName(std::string_view name)
{
    return name.starts_with("--");
}

// The login option that args[i] names, with its value; option null when
// args[i] is no login option.
LoginOptionUse MatchLoginOption(std::span<const std::string_view> args, std::size_t i)
{
    const std::string_view arg = args[i];
    for (const LoginOption& option : kLoginOptions) {
        for (const std::string_view name : option.names) {
            if (name.empty() || !arg.starts_with(name))
                continue;
            LoginOptionUse use{&option, i, false, i, 0};
            // The bare name takes the next argument as its value, whatever it looks like: in -U -N
            // the user is -N. At the end of the arguments hasValue stays false, and the `take`
            // function reports it.
            if (arg.size() == name.size()) {
                use.hasValue = !option.value.empty() && i + 1 < args.size();
                use.valueAt = use.hasValue ? i + 1 : i;
                return use;
            }
            if (option.value.empty())
                continue;  // a flag is taken only as written
            // A short name has its value joined on: -Ubob gives offset 2 and so bob. An equals
            // sign is not special here, so -U=bob gives =bob.
            if (!IsLongName(name)) {
                use.hasValue = true;
                use.valueOffset = name.size();
                return use;
            }
            // --user=bob gives offset 7. --username also starts with --user but fails this test,
            // and the search goes on.
            if (arg[name.size()] == '=') {
                use.hasValue = true;
                use.valueOffset = name.size() + 1;
                return use;
            }
        }
    }
    return LoginOptionUse{nullptr, i, false, i, 0};
}

// -U and -A each give the whole login; -N says there is no password.
bool CheckCombination(const CredentialArguments& parsed, std::string& error)
{
    // The flag is tested and not the name, since -U %PASSWORD gives a login with an empty user.
    if (parsed.userGiven && !parsed.authenticationFile.empty()) {
        error = "give the login with -U or with -A, not both";
        return false;
    }
    // -U bob% counts as giving a password, though an empty one, and so clashes with -N.
    if (parsed.noPass && (parsed.passwordGiven || !parsed.authenticationFile.empty())) {
        error = "-N/--no-pass says there is no password, but one was given";
        return false;
    }
    return true;
}

}  // namespace

std::span<const LoginOption> LoginOptionTable()
{
    return kLoginOptions;
}

std::size_t WalkLoginArguments(std::span<const std::string_view> args,
                               const std::function<bool(const LoginOptionUse& use)>& visit)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A -- that was taken as an option's value has been skipped already and does not end the
        // walk.
        if (args[i] == "--")
            return i;
        const LoginOptionUse use = MatchLoginOption(args, i);
        if (!visit(use))
            return i;
        // Skips a value that is an argument of its own; for a joined value valueAt equals i, so
        // nothing is skipped.
        if (use.hasValue)
            i = use.valueAt;
    }
    return args.size();
}

std::string LoginOptionNames(const LoginOption& option, std::string_view separator)
{
    std::string names;
    for (const std::string_view name : option.names) {
        if (name.empty())
            continue;
        if (!names.empty())
            names += separator;
        names += name;
    }
    return names;
}

void SplitDomainUser(std::string_view text, std::string& domain, std::string& user)
{
    // The first separator of either kind splits, and later ones stay in the user: A\b/c gives A
    // and b/c.
    const std::size_t sep = text.find_first_of("\\/");
    if (sep == std::string_view::npos) {
        domain.clear();
        user.assign(text);
        return;
    }
    domain.assign(text.substr(0, sep));
    user.assign(text.substr(sep + 1));
}

void ParseUserArgument(const std::string& value, CredentialArguments& parsed)
{
    parsed.userGiven = true;
    // The first percent sign ends the name, so a password may contain more of them: bob%a%b gives
    // a%b. Cutting it off before SplitDomainUser also keeps slashes in the password from being
    // read as a domain separator.
    const std::size_t percent = value.find('%');
    const std::string_view name = std::string_view(value).substr(0, percent);
    SplitDomainUser(name, parsed.domain, parsed.user);
    parsed.passwordGiven = percent != std::string::npos;
    parsed.password.Assign(parsed.passwordGiven ? std::string_view(value).substr(percent + 1)
                                                : std::string_view());
}

bool ParseCredentialArguments(const std::vector<std::string>& args, CredentialArguments& parsed,
                              std::vector<std::string>& rest, std::string& error)
{
    parsed = CredentialArguments();
    rest.clear();
    // The views point into the strings of `args`, which must stay unchanged during the walk.
    const std::vector<std::string_view> views(args.begin(), args.end());
    bool ok = true;
    const std::size_t end = WalkLoginArguments(views, [&](const LoginOptionUse& use) {
        if (!use.option) {
            rest.push_back(args[use.at]);
            return true;
        }
        std::string value;
        if (use.hasValue)
            value = args[use.valueAt].substr(use.valueOffset);
        ok = use.option->take(*use.option, use.hasValue ? &value : nullptr, parsed, error);
        // The copy may hold a password, so it is wiped whether or not the option was accepted.
        WipeString(value);
        return ok;
    });
    // The returned index cannot tell a failed option from a --, as both stop the walk early; `ok`
    // does.
    if (!ok)
        return false;
    // Keeps the -- itself along with what follows, so that the reader of `rest` still sees where
    // the options end.
    rest.insert(rest.end(), args.begin() + std::ptrdiff_t(end), args.end());
    return CheckCombination(parsed, error);
}

std::string OptionHelpLines(std::string_view syntax, std::string_view help)
{
    std::string lines = "  ";
    lines += syntax;
    // A syntax too long to leave two blanks before the help column gets two blanks anyway, and its
    // first help line starts further right.
    lines += std::string(lines.size() + 2 <= kHelpColumn ? kHelpColumn - lines.size() : 2, ' ');
    for (std::size_t start = 0;;) {
        const std::size_t end = help.find('\n', start);
        // On the last line `end` is npos, and substr cuts the oversized length down to what is
        // left.
        lines += help.substr(start, end - start);
        lines += '\n';
        if (end == std::string_view::npos)
            break;
        lines += std::string(kHelpColumn, ' ');
        start = end + 1;
    }
    return lines;
}

std::string LoginOptionsHelp()
{
    std::string text;
    for (const LoginOption& option : kLoginOptions) {
        std::string syntax = LoginOptionNames(option, ", ");
        if (!option.value.empty()) {
            // The value follows the last name, as that name takes it.
            std::string_view last;
            for (const std::string_view name : option.names)
                last = name.empty() ? last : name;
            // The form must match what MatchLoginOption accepts: a long name takes its value after
            // an equals sign, a short one as the next argument.
            syntax += IsLongName(last) ? "=" : " ";
            syntax += option.value;
        }
        text += OptionHelpLines(syntax, option.help);
    }
    return text;
}
