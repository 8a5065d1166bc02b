// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordBurning.h"

#include "LoginOptions.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

extern char** environ;

void BurnPasswordArguments(int argc, char** argv)
{
    if (argc < 2)
        return;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    WalkLoginArguments(args, [argv](const LoginOptionUse& use) {
        if (use.option && use.option->valueHoldsPassword && use.hasValue) {
            char* value = argv[1 + use.valueAt] + use.valueOffset;
            if (char* percent = std::strchr(value, '%'))
                explicit_bzero(percent + 1, std::strlen(percent + 1));
        }
        return true;
    });
}

void BurnEnvironmentVariable(const char* name)
{
    const std::size_t length = std::strlen(name);
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            explicit_bzero(*entry + length + 1, std::strlen(*entry + length + 1));
    unsetenv(name);
}
