// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Overwriting a password where other processes can read it: the process's
// argument memory (/proc/PID/cmdline) and its initial environment block
// (/proc/PID/environ).

// Overwrites, in the process's argument memory, the password part (after
// the first '%') of the value of every login option whose value holds one
// (LoginOptionTable), read as ParseCredentialArguments reads the arguments,
// with zero bytes, so that /proc/PID/cmdline no longer shows it. Call it
// first thing in main().
void BurnPasswordArguments(int argc, char** argv);

// Overwrites the value of NAME in the process's initial environment block
// (what /proc/PID/environ shows) with zero bytes, and removes NAME from the
// environment, so that children do not inherit it.
void BurnEnvironmentVariable(const char* name);
