#pragma once
// lanscry-list's output format: one line per share, five tab-separated
// fields (name, type text, users, path, comment), UTF-8. Characters that
// could break the format or drive a terminal are escaped. A backslash stays
// as it is: server paths are full of them.

#include "shares/ShareItem.h"

#include <string>
#include <string_view>

// A field as printed: tab \t, newline \n, carriage return
// \r, escape \e, other C0 controls and DEL as \xHH, C1 controls, U+2028,
// U+2029 and the bidirectional embedding, override and isolate marks as
// \uHHHH; everything else as UTF-8.
std::string EscapeField(std::u16string_view text);

// The line for one share, with its final newline.
std::string FormatShareLine(const ShareItem& item);
