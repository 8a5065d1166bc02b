// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListFormat.h"

#include "shares/Utf.h"

namespace {

// Escapes texts for the tab-separated output and reads them back. AppendEscaped is the one
// encoder: EscapeField and EscapeUtf8 end in it, and FormatShareLine calls it for each field on
// one shared line. UnescapeField has its own switch over the same escapes, so a change to one side
// needs the same change on the other.
bool NeedsUnicodeEscape(char16_t c)
{
    return (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The two-character escape of `c`, or nullptr.
const char* ShortEscape(char16_t c)
{
    switch (c) {
    case u'\\': return "\\\\";
    case u'\t': return "\\t";
    case u'\n': return "\\n";
    case u'\r': return "\\r";
    case 0x1B: return "\\e";
    default: return nullptr;
    }
}

// Appends \xHH or \uHHHH (`digits` upper-case hexadecimal digits).
void AppendHexEscape(std::string& out, char kind, unsigned value, int digits)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '\\';
    out += kind;
    // The highest digit goes first: 0x1F with two digits is shifted by 4, then by 0, and gives 1F.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kHex[(value >> shift) & 0xF];
}

// Printed as it is: printable ASCII but the backslash, and the characters
// beyond ASCII that need no escape.
bool IsPlainAscii(char16_t c)
{
    return c >= 0x20 && c < 0x7F && c != u'\\';
}

bool IsPlainBeyondAscii(char16_t c)
{
    return c >= 0x80 && !NeedsUnicodeEscape(c);
}

// Appends `text` as EscapeField prints it, straight into `out`. A run of
// characters beyond ASCII goes through Utf16ToUtf8 whole, so that a
// surrogate pair is one character and a lone surrogate U+FFFD.
void AppendEscaped(std::string& out, std::u16string_view text)
{
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const char16_t c = text[i];
        if (IsPlainAscii(c)) {
            out += char(c);
            ++i;
        } else if (IsPlainBeyondAscii(c)) {
            std::size_t end = i + 1;
            while (end < n && IsPlainBeyondAscii(text[end]))
                ++end;
            out += Utf16ToUtf8(text.substr(i, end - i));
            i = end;
        } else {
            if (const char* escape = ShortEscape(c))
                out += escape;
            else if (c < 0x80)
                AppendHexEscape(out, 'x', c, 2);
            else
                AppendHexEscape(out, 'u', c, 4);
            ++i;
        }
    }
}

}  // namespace

std::string EscapeField(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text);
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
    // Checked before any digit is read, so that a cut escape such as \x4 at the end of a field
    // gives -1 instead of a read past the text.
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
    // Start of the text not yet copied. Unescaped runs are converted whole, at the next backslash
    // or at the end, so a character of several UTF-8 bytes is not split; a backslash byte cannot
    // occur inside one.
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
            // Four digits at most, so the value fits one UTF-16 unit. A surrogate pair written as
            // two escapes is joined again simply by standing side by side.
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
    std::string line;
    line.reserve(item.shareName.size() + item.sharePath.size() + item.shareComment.size() + 48);
    // The separators are appended raw, while tabs and newlines inside a field come out escaped, so
    // a line holds exactly four tabs and one newline whatever the server sent.
    AppendEscaped(line, item.shareName);
    line += '\t';
    AppendEscaped(line, ShareTypeText(item.shareType));
    line += '\t';
    AppendEscaped(line, UsersCellText(item));
    line += '\t';
    AppendEscaped(line, item.sharePath);
    line += '\t';
    AppendEscaped(line, item.shareComment);
    line += '\n';
    return line;
}
