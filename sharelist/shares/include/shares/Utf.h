#pragma once
// UTF-8 and UTF-16 conversion for texts that cross the network boundary:
// invalid sequences (bad bytes, lone surrogates) become U+FFFD, never a
// failure.

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
