// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asking for a password on the terminal.

#include "shares/Login.h"

#include <string>

// Asks on standard input, which must be a terminal, with echo off; the prompt
// goes to standard error. False when the terminal could not be set or gave
// no line.
bool AskPasswordOnTerminal(const std::string& prompt, SecretText& password);
