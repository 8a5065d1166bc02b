// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lanscry-list's start, as far as logins go, in two steps: first thing, the
// login options are taken out of the arguments and any password in them is
// overwritten; once the other arguments are checked (so that --help or a
// usage error never asks for a password), the password is settled and
// PASSWD overwritten. The test probe of the argument memory runs the same
// two steps.

#include "CredentialChoice.h"
#include "LoginOptions.h"

#include <string>
#include <vector>

// What the first step took from the arguments.
struct LoginStart {
    CredentialArguments parsed;
    std::vector<std::string> rest;  // the other arguments, in order
    std::string error;              // why the login options are malformed
};

// Takes the login options out of argv[1..argc), wipes the copies of the
// arguments and overwrites the password in argv (BurnPasswordArguments).
// False, with start.error, for a malformed option; PASSWD is then
// overwritten too.
bool TakeLoginOptions(int argc, char** argv, LoginStart& start);

// Settles the password (ResolveCredentials) and overwrites PASSWD in the
// environment, whether or not it succeeds. False, with `error`, when no
// password can be had.
bool SettleLogin(const LoginStart& start, const CredentialEnvironment& env,
                 CredentialChoice& choice, std::string& error);
