// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sending a whole buffer on a stream socket, as the listing helper and the
// program that runs it do with their frames.

#include <string_view>

// Sends every byte of `bytes` on `socket`, going on after short sends and
// interruptions. False when the peer is gone (the error, never SIGPIPE) or
// the socket fails.
bool SendAll(int socket, std::string_view bytes);
