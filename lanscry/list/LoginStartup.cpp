// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoginStartup.h"

#include "PasswordBurning.h"

bool TakeLoginOptions(int argc, char** argv, LoginStart& start)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool ok = ParseCredentialArguments(args, start.parsed, start.rest, start.error);
    for (std::string& arg : args)
        WipeString(arg);
    BurnPasswordArguments(argc, argv);
    if (!ok)
        BurnEnvironmentVariable(kPasswordVariable);
    return ok;
}

bool SettleLogin(const LoginStart& start, const CredentialEnvironment& env,
                 CredentialChoice& choice, std::string& error)
{
    const bool resolved = ResolveCredentials(start.parsed, env, choice, error);
    BurnEnvironmentVariable(kPasswordVariable);
    return resolved;
}
