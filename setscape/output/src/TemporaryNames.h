// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names of the named temporary files of a save, and the removal of
// those that a killed save of this host left behind.
//   .setscape-tmp-HOST-PID-STARTTIME-XXXXXX
// HOST is this machine's name (characters other than letters, digits, '.',
// '-' and '_' as '_'), PID the writer's process id, STARTTIME its start in
// clock ticks after boot (/proc/PID/stat field 22, 0 where /proc cannot be
// read) and XXXXXX six random letters and digits. The process id and start
// time together name one process: a process id used again has another
// start time.

#include <filesystem>
#include <string>

// The name of this process's temporary files up to XXXXXX.
std::string TemporaryNamePrefix();

// Removes from `dir` the regular files of this user named as above for
// this host whose process no longer runs. Nothing else is touched; nothing is removed when
// this process cannot read /proc. Failures are ignored.
void RemoveLeftoverTemporaries(const std::filesystem::path& dir);
