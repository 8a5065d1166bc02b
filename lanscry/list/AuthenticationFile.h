// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file of -A: smbclient's authentication-file format, and reading it
// only when no one but its owner may read or change it.

#include "shares/Login.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

// The most an authentication file may hold.
inline constexpr std::size_t kAuthenticationFileLimit = 65536;

// How long a pipe's writer (-A <(COMMAND)) has, in all, to send the file
// and close the pipe.
inline constexpr std::chrono::seconds kAuthenticationPipeWait{10};

// Reads smbclient's authentication-file format: "name = value" lines for
// username (which may be DOMAIN\USER), password and domain; blank lines and
// lines starting with # or ; are skipped. False, with `error`, for a line
// that is none of these, or without a user name.
bool ParseAuthenticationFile(std::string_view text, Login& login, std::string& error);

// Opens FILE without waiting, refuses it unless it is a regular file or a
// pipe (-A <(COMMAND)) that neither the group nor others may read or write
// and that holds at most kAuthenticationFileLimit bytes, and reads it; a
// pipe to its end, which must come within kAuthenticationPipeWait. A FIFO
// that no program has open for writing reads as empty and is refused at
// once, as are devices, sockets and folders.
bool ReadAuthenticationFile(const std::string& path, SecretText& text, std::string& error);
