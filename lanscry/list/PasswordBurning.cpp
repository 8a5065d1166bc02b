// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordBurning.h"

#include "shares/WipeSecret.h"

#include "LoginOptions.h"

#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

// How the login options read `args[0]` on its own.
LoginOptionUse WalkFirst(std::span<const std::string_view> args)
{
    LoginOptionUse first;
    WalkLoginArguments(args, [&first](const LoginOptionUse& use) {
        first = use;
        return false;
    });
    return first;
}

}  // namespace

void BurnPasswordArguments(int argc, char** argv)
{
    if (argc < 2)
        return;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto burnAfterPercent = [](char* value) {
        if (char* percent = std::strchr(value, '%'))
            WipeSecret(percent + 1, std::strlen(percent + 1));
    };
    WalkLoginArguments(args, [&](const LoginOptionUse& use) {
        if (!use.option || !use.hasValue)
            return true;
        if (use.option->valueHoldsPassword) {
            burnAfterPercent(argv[1 + use.valueAt] + use.valueOffset);
            return true;
        }
        // Another option's separate value that reads as a login with a
        // password ("-A -Ua%pw", a file name forgotten) is a password the
        // user typed: it is overwritten too.
        if (use.valueAt != use.at) {
            const std::string_view alone[] = {args[use.valueAt]};
            const LoginOptionUse inner = WalkFirst(alone);
            if (inner.option && inner.option->valueHoldsPassword && inner.hasValue)
                burnAfterPercent(argv[1 + use.valueAt] + inner.valueOffset);
        }
        return true;
    });
}

void BurnEnvironmentVariable(const char* name)
{
    const std::size_t length = std::strlen(name);
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            WipeSecret(*entry + length + 1, std::strlen(*entry + length + 1));
    unsetenv(name);
}
