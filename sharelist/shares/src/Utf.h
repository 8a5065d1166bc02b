#pragma once
// UTF-8 to UTF-16 conversion for texts that arrive from the network: invalid
// sequences become U+FFFD, never a failure.

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view text);
