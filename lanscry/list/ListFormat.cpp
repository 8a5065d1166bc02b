// SPDX-License-Identifier: GPL-3.0-or-later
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
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        char escape[8] = {};
        if (c == u'\\')
            std::snprintf(escape, sizeof escape, "\\\\");
        else if (c == u'\t')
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

std::string EscapeUtf8(std::string_view utf8)
{
    return EscapeField(Utf8ToUtf16(utf8));
}

namespace {

// The value of `digits` hexadecimal digits at `text[at]`, or -1.
long HexAt(std::string_view text, std::size_t at, std::size_t digits)
{
    if (at + digits > text.size())
        return -1;
    long value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int d = HexValue(text[at + i]);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

}  // namespace

std::optional<std::u16string> UnescapeField(std::string_view field)
{
    std::u16string out;
    out.reserve(field.size());
    std::size_t plainStart = 0;
    std::size_t i = 0;
    while (i < field.size()) {
        if (field[i] != '\\') {
            ++i;
            continue;
        }
        out += Utf8ToUtf16(field.substr(plainStart, i - plainStart));
        if (i + 1 >= field.size())
            return std::nullopt;
        const char kind = field[i + 1];
        std::size_t length = 2;
        switch (kind) {
        case '\\': out += u'\\'; break;
        case 't': out += u'\t'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 'e': out += char16_t(0x1B); break;
        case 'x':
        case 'u': {
            const std::size_t digits = kind == 'x' ? 2 : 4;
            const long value = HexAt(field, i + 2, digits);
            if (value < 0)
                return std::nullopt;
            out += char16_t(value);
            length += digits;
            break;
        }
        default: return std::nullopt;
        }
        i += length;
        plainStart = i;
    }
    out += Utf8ToUtf16(field.substr(plainStart));
    return out;
}

std::string FormatShareLine(const ShareItem& item)
{
    std::string line = EscapeField(item.shareName);
    line += '\t';
    line += EscapeField(ShareTypeText(item.shareType));
    line += '\t';
    line += EscapeField(UsersCellText(item));
    line += '\t';
    line += EscapeField(item.sharePath);
    line += '\t';
    line += EscapeField(item.shareComment);
    line += '\n';
    return line;
}
