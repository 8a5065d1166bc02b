// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lanscry-list's login options (lanscry_credential_options), one header per
// job:
//   LoginOptions.h       the option table, parsing and --help's lines
//   AuthenticationFile.h the file of -A
//   TerminalPassword.h   the password asked for on the terminal
//   CredentialChoice.h   settling the password, and the sources left to the plan
//   PasswordBurning.h    overwriting the password in argv and the environment
//   LoginStartup.h       the two steps of the program's start

#include "AuthenticationFile.h"
#include "CredentialChoice.h"
#include "LoginOptions.h"
#include "LoginStartup.h"
#include "PasswordBurning.h"
#include "TerminalPassword.h"
