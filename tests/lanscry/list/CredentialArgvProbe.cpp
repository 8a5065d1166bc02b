// SPDX-License-Identifier: GPL-3.0-or-later
// credential_argv_probe [LOGIN OPTIONS] [--spawn]: takes the login options
// through lanscry-list's own start (TakeLoginOptions, then SettleLogin:
// parse, overwrite the password in the argument memory, settle it, overwrite
// PASSWD), then prints
// "ready USER LENGTH HASH" (the password's length and FNV-1a hash, never the
// password), runs /usr/bin/env as a child with --spawn (its output follows),
// prints "end", and waits for a line on standard input before it exits.

#include "LoginStartup.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    LoginStart start;
    if (!TakeLoginOptions(argc, argv, start)) {
        std::fprintf(stderr, "credential_argv_probe: %s\n", start.error.c_str());
        return 2;
    }
    CredentialChoice choice;
    std::string error;
    if (!SettleLogin(start, ProcessCredentialEnvironment(), choice, error) || !choice.login) {
        std::fprintf(stderr, "credential_argv_probe: %s\n", error.c_str());
        return 1;
    }
    std::uint32_t hash = 2166136261u;
    for (const char c : choice.login->password.view())
        hash = (hash ^ (unsigned char)c) * 16777619u;
    std::printf("ready %s %zu %08x\n", choice.login->user.c_str(), choice.login->password.size(),
                hash);
    std::fflush(stdout);
    for (const std::string& arg : start.rest) {
        if (arg != "--spawn")
            continue;
        const pid_t child = fork();
        if (child == 0) {
            execl("/usr/bin/env", "env", (char*)nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    std::printf("end\n");
    std::fflush(stdout);
    char line[16];
    return std::fgets(line, sizeof line, stdin) ? 0 : 0;
}
