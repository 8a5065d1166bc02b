/*
 * Builds the output line for a share by escaping each of its five fields and joining them with
 * tabs. The separators and the final newline are added after the escaping, so a tab inside a
 * comment comes out as \t and cannot shift the columns.
 */
#include "ListFormat.h"

#include "shares/Utf.h"

#include <cstdio>

namespace {

bool NeedsUnicodeEscape(char16_t c)
{
    return (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string EscapeField(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t plainStart = 0;
    const auto flushPlain = [&](std::size_t end) {
        if (end > plainStart)
            out += Utf16ToUtf8(text.substr(plainStart, end - plainStart));
    };
    // Plain characters only extend the run that starts at plainStart, and a run is converted
    // whole, so surrogate pairs stay together. For "ab<tab>c", i = 2 flushes "ab", adds \t and
    // sets plainStart to 3; the call after the loop adds "c".
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        char escape[8] = {};
        if (c == u'\t')
            std::snprintf(escape, sizeof escape, "\\t");
        else if (c == u'\n')
            std::snprintf(escape, sizeof escape, "\\n");
        else if (c == u'\r')
            std::snprintf(escape, sizeof escape, "\\r");
        else if (c == 0x1B)
            std::snprintf(escape, sizeof escape, "\\e");
        else if (c < 0x20 || c == 0x7F)
            std::snprintf(escape, sizeof escape, "\\x%02X", (unsigned)c);
        else if (NeedsUnicodeEscape(c))
            std::snprintf(escape, sizeof escape, "\\u%04X", (unsigned)c);
        else
            continue;
        flushPlain(i);
        out += escape;
        plainStart = i + 1;
    }
    flushPlain(text.size());
    return out;
}

std::string FormatShareLine(const ShareItem& item)
{
    std::string line = EscapeField(item.shareName);
    line += '\t';
    line += EscapeField(ShareTypeText(item.shareType));
    line += '\t';
    line += EscapeField(UsersText(item.currentUses));
    line += '\t';
    line += EscapeField(item.sharePath);
    line += '\t';
    line += EscapeField(item.shareComment);
    line += '\n';
    return line;
}
