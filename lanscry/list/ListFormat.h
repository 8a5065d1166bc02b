// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lanscry-list's output format: one line per share, five tab-separated
// fields (name, type text, users, path, comment), UTF-8. Characters that
// could break the format or drive a terminal are escaped, and so is the
// backslash, so that every field can be unescaped exactly.

#include "shares/ShareItem.h"

#include <optional>
#include <string>
#include <string_view>

// A field as printed: backslash \\, tab \t, newline \n, carriage return
// \r, escape \e, other C0 controls and DEL as \xHH, C1 controls, U+2028,
// U+2029 and the bidirectional embedding, override and isolate marks as
// \uHHHH (hexadecimal digits in upper case); everything else as UTF-8.
std::string EscapeField(std::u16string_view text);

// A UTF-8 text escaped as EscapeField escapes it: for every text from the
// command line, a file or the network that a message shows.
std::string EscapeUtf8(std::string_view utf8);

// The text of a printed field: the inverse of EscapeField for every text
// that is valid UTF-16. nullopt for a backslash that starts no escape
// above (a lone one at the end, an unknown letter, too few hex digits).
std::optional<std::u16string> UnescapeField(std::string_view field);

// The line for one share, with its final newline.
std::string FormatShareLine(const ShareItem& item);
