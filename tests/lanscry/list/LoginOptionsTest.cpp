// SPDX-License-Identifier: GPL-3.0-or-later
// The login option table is the one description that the parsing, the
// overwriting of passwords in the argument memory and --help follow: every
// spelling of every option it lists is parsed, overwritten and shown alike,
// and what the parsing takes as a password is what is overwritten.

#include "CredentialOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace {

// An argument list laid out as a process's argument memory: one block of
// NUL-terminated strings, argv pointing into it.
class ArgumentMemory {
public:
    explicit ArgumentMemory(const std::vector<std::string>& args)
    {
        std::vector<std::size_t> starts;
        for (const std::string& arg : Program(args)) {
            starts.push_back(m_block.size());
            m_lengths.push_back(arg.size());
            m_block.insert(m_block.end(), arg.begin(), arg.end());
            m_block.push_back('\0');
        }
        for (const std::size_t start : starts)
            m_argv.push_back(m_block.data() + start);
        m_argv.push_back(nullptr);
    }

    int argc() const { return int(m_argv.size()) - 1; }
    char** argv() { return m_argv.data(); }

    // The arguments after the program at their first lengths, each byte that
    // was overwritten with zero shown as '#'.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> shown;
        for (std::size_t i = 1; i < m_lengths.size(); ++i) {
            std::string arg(m_argv[i], m_lengths[i]);
            for (char& c : arg)
                c = c == '\0' ? '#' : c;
            shown.push_back(arg);
        }
        return shown;
    }

private:
    static std::vector<std::string> Program(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{"lanscry-list"};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    std::vector<char> m_block;
    std::vector<std::size_t> m_lengths;
    std::vector<char*> m_argv;
};

std::vector<std::string> Burned(const std::vector<std::string>& args)
{
    ArgumentMemory memory(args);
    BurnPasswordArguments(memory.argc(), memory.argv());
    return memory.Shown();
}

// Every way the table says `name` may be written, with `value` for an
// option that takes one.
std::vector<std::vector<std::string>> Spellings(std::string_view name, bool takesValue,
                                                const std::string& value)
{
    const std::string n(name);
    if (!takesValue)
        return {{n}};
    if (n.starts_with("--"))
        return {{n + "=" + value}, {n, value}};
    return {{n + value}, {n, value}};
}

// The first line of the option's entry in --help, without its description.
std::string HelpSyntaxOf(const LoginOption& option)
{
    std::istringstream help(LoginOptionsHelp());
    const std::string first = "  " + std::string(option.names[0]);
    for (std::string line; std::getline(help, line);)
        if (line.starts_with(first) && (line.size() == first.size() || line[first.size()] == ',' ||
                                        line[first.size()] == '=' || line[first.size()] == ' '))
            return line.substr(2, line.find("  ", 2) - 2);
    return {};
}

// Whether the parsing takes `args` as login options: followed by "host",
// it leaves only "host", or fails on a value.
::testing::AssertionResult TakenAsLoginOptions(std::vector<std::string> args,
                                               CredentialArguments& parsed)
{
    args.push_back("host");
    std::vector<std::string> rest;
    std::string error;
    if (!ParseCredentialArguments(args, parsed, rest, error) ||
        rest == std::vector<std::string>{"host"})
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << ::testing::PrintToString(args) << " leaves " << ::testing::PrintToString(rest);
}

}  // namespace

TEST(LoginOptionTable, EverySpellingIsParsedOverwrittenAndShown)
{
    const std::string secret = "Table-secret";
    for (const LoginOption& option : LoginOptionTable()) {
        const bool takesValue = !option.value.empty();
        // A value with a password part: only the options whose value holds a
        // password may lose it.
        const std::string value = "alice%" + secret;
        const std::string syntax = HelpSyntaxOf(option);
        ASSERT_FALSE(syntax.empty()) << option.names[0] << " is not in --help:\n"
                                     << LoginOptionsHelp();
        for (const std::string_view name : option.names) {
            if (name.empty())
                continue;
            EXPECT_NE(syntax.find(name), std::string::npos) << name << " not in '" << syntax << "'";
            for (std::vector<std::string> args : Spellings(name, takesValue, value)) {
                const std::string what = ::testing::PrintToString(args);
                CredentialArguments parsed;
                EXPECT_TRUE(TakenAsLoginOptions(args, parsed));
                const bool passwordTaken = parsed.passwordGiven && parsed.password.view() == secret;
                EXPECT_EQ(passwordTaken, option.valueHoldsPassword) << what;

                std::vector<std::string> expected = args;
                if (option.valueHoldsPassword) {
                    std::string& last = expected.back();
                    last.replace(last.size() - secret.size(), secret.size(), secret.size(), '#');
                }
                EXPECT_EQ(Burned(args), expected) << what;
            }
        }
        if (takesValue) {
            EXPECT_NE(syntax.find(option.value), std::string::npos) << syntax;
        }
    }
}

TEST(LoginOptionTable, TheHelpNamesTheOptionsThatAreParsed)
{
    // The lines of --help that start an option name the table's options and
    // no other, and the parsing takes each as it is shown.
    std::set<std::string> shown;
    std::istringstream help(LoginOptionsHelp());
    for (std::string line; std::getline(help, line);) {
        if (!line.starts_with("  -"))
            continue;
        // "-X, --name=VALUE": the names, then the value after the last one.
        std::vector<std::string> names;
        std::istringstream syntax(line.substr(2, line.find("  ", 2) - 2));
        for (std::string name; std::getline(syntax >> std::ws, name, ',');)
            names.push_back(name);
        const std::size_t valueAt = names.back().find_first_of("= ");
        const bool takesValue = valueAt != std::string::npos;
        names.back().resize(std::min(valueAt, names.back().size()));
        for (const std::string& name : names) {
            shown.insert(name);
            for (const std::vector<std::string>& args : Spellings(name, takesValue, "required")) {
                CredentialArguments parsed;
                EXPECT_TRUE(TakenAsLoginOptions(args, parsed)) << "from: " << line;
            }
        }
    }
    std::set<std::string> listed;
    for (const LoginOption& option : LoginOptionTable())
        for (const std::string_view name : option.names)
            if (!name.empty())
                listed.insert(std::string(name));
    EXPECT_EQ(shown, listed) << LoginOptionsHelp();
}

TEST(LoginOptionTable, OverwritesWhatTheParsingTakesAsAPassword)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> burned;  // '#': a byte overwritten with zero
        // A login with a password standing where another option's value
        // goes: not a password to the parsing, overwritten all the same.
        bool strayLogin = false;
    };
    const Case cases[] = {
        {{"-U", "a%pw", "h"}, {"-U", "a%##", "h"}},
        {{"-Ua%pw"}, {"-Ua%##"}},
        {{"--user=D\\a%p%q"}, {"--user=D\\a%###"}},
        {{"--user", "a%"}, {"--user", "a%"}},
        {{"-U", "a"}, {"-U", "a"}},
        {{"-Ua%pw", "-U", "b%xy"}, {"-Ua%##", "-U", "b%##"}},
        // The value of -A is a file name, not a password, unless it reads
        // as a login with one (the file name forgotten).
        {{"-A", "-Ua%pw"}, {"-A", "-Ua%##"}, true},
        {{"--use-kerberos", "--user=a%pw"}, {"--use-kerberos", "--user=a%##"}, true},
        {{"-A", "f%pw"}, {"-A", "f%pw"}},
        {{"-A", "-U"}, {"-A", "-U"}},
        // "--" as a value does not end the options: the -U after it is
        // parsed, so its password goes.
        {{"-A", "--", "-Ua%pw"}, {"-A", "--", "-Ua%##"}},
        {{"-U", "--", "-Ua%pw"}, {"-U", "--", "-Ua%##"}},
        // After a "--" of its own nothing is an option.
        {{"--", "-Ua%pw"}, {"--", "-Ua%pw"}},
        {{"h", "--", "-U", "a%pw"}, {"h", "--", "-U", "a%pw"}},
        // Not -U: a longer name, a flag with more after it.
        {{"--username=a%pw"}, {"--username=a%pw"}},
        {{"-N", "a%pw"}, {"-N", "a%pw"}},
        {{"-U"}, {"-U"}},
    };
    for (const Case& c : cases) {
        const std::string what = ::testing::PrintToString(c.args);
        const std::vector<std::string> burned = Burned(c.args);
        EXPECT_EQ(burned, c.burned) << what;
        // Something went exactly when the parsing took a password, even on
        // the way to an error.
        CredentialArguments parsed;
        std::vector<std::string> rest;
        std::string error;
        ParseCredentialArguments(c.args, parsed, rest, error);
        if (!c.strayLogin) {
            EXPECT_EQ(burned != c.args, parsed.passwordGiven && !parsed.password.empty()) << what;
        }
    }
}
