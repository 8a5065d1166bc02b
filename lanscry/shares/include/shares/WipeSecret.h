// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way secrets are wiped: WipeSecret overwrites the bytes it is
// given with zeros through explicit_bzero, a write the compiler keeps
// although nothing reads the bytes again.
//
// It reaches those bytes, and nothing else. Out of its reach:
// - copies made earlier: the old buffer of a string that grew, the bytes a
//   move left behind, what the compiler kept in registers or on the stack;
// - buffers other code owns: a Qt line edit's text and its undo history,
//   libsecret's replies, Samba's credential objects;
// - a buffer shared with another owner (an implicitly shared QString or
//   QByteArray): a write through it makes Qt copy it first, and only the
//   fresh copy is zeroed;
// - pages the kernel already swapped out or wrote to a core dump.
// So a secret is wiped in the one buffer that holds it, before that buffer
// is freed or reused, and copies are avoided rather than wiped.

#include <cstddef>
#include <string>

void WipeSecret(void* data, std::size_t size);

// Wipes the characters of `text` (all of size(), in the buffer it has now),
// then empties it; the buffer stays allocated.
void WipeString(std::string& text);
