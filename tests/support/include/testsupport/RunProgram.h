// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a program the way a user or a script would, with a bound on time:
// stdin closed (/dev/null), an open pipe that never delivers a byte, or a
// terminal (a pseudo-terminal that is the child's controlling terminal, as
// when a prompt could be answered).

#include <string>
#include <vector>

enum class StdinMode { Closed, OpenPipe, Terminal };

struct ProgramResult {
    int exitCode = -1;      // -1 when killed
    bool timedOut = false;  // killed after the time limit
    double seconds = 0;
    std::string out;
    std::string err;
    std::string terminal;  // what the child wrote to its terminal
};

ProgramResult RunProgram(const std::vector<std::string>& argv, StdinMode stdinMode,
                         double limitSeconds, const std::vector<std::string>& extraEnv = {});

// What a command run through the shell wrote to its standard output, and its
// status as pclose returns it (-1 when it could not be started).
struct ShellOutput {
    int status = -1;
    std::string out;
};

// Runs `command` with /bin/sh -c and reads its standard output to the end.
ShellOutput RunShellCommand(const std::string& command);
