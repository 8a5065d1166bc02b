// SPDX-License-Identifier: GPL-3.0-or-later
#include "PositionLines.h"

#include "engine/PositionText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace {

// Strips spaces and tabs only. In a string of nothing else, b runs up to e and the result is
// empty.
std::string Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or code
// points above U+10FFFF).
bool IsUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = (unsigned char)s[i];
        std::size_t n = 0;
        // n is the number of continuation bytes and min the smallest code point that needs this
        // length, so a smaller cp is an overlong form.
        std::uint32_t cp = 0, min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0)
            n = 1, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0)
            n = 2, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0)
            n = 3, cp = c & 0x07, min = 0x10000;
        else
            return false;
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size() || ((unsigned char)s[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC,
            // which passes min 0x800. C0 80 gives 0 against min 0x80 and is refused below.
            cp = (cp << 6) | ((unsigned char)s[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

}  // namespace

std::string QuotedText(std::string_view s)
{
    std::string q;
    q.reserve(s.size() + 2);
    q.append(1, '\'').append(s).append(1, '\'');
    return q;
}

namespace {

// The error for line `number`, or for the text as a whole when 0.
std::string Fail(std::size_t number, const std::string& why)
{
    return number ? "line " + std::to_string(number) + ": " + why : why;
}

// Checks the first key=value line and returns none when it is accepted. The key is tested first,
// so a text of some other kind is told how a position begins.
std::optional<std::string> TakeVersion(const std::string& key, const std::string& value)
{
    const std::string expected = std::string(kPositionVersionKey) + "=1";
    if (key != kPositionVersionKey)
        return "the text must begin with " + QuotedText(expected) + ", not " +
               QuotedText(key + "=" + value);
    int version = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), version);
    // from_chars stops at the first character it cannot use, so "1x" leaves end short of the
    // value's end and is refused. A number too large for int fails through ec with the same
    // message.
    if (ec != std::errc() || end != value.data() + value.size() || value.empty())
        return "the version must be a whole number, not " + QuotedText(value);
    if (version != kPositionVersion)
        return "version " + value +
               " of the position text is not known here; this program reads "
               "version 1";
    return std::nullopt;
}

}  // namespace

std::string ReadPositionLines(std::string_view text, const PositionFieldSink& sink,
                              const PositionExtraSink& extra)
{
    std::array<std::size_t, kPositionFieldCount> lineOf{};  // 0: not seen yet
    bool versionSeen = false;
    // The byte-order mark is itself valid UTF-8, so left in place it would pass IsUtf8 and become
    // part of the first key.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::size_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t nl = text.find('\n', at);
        std::string_view raw = text.substr(at, nl == std::string_view::npos ? nl : nl - at);
        at = nl == std::string_view::npos ? text.size() : nl + 1;
        ++number;
        // Takes off the CR of a CRLF line end.
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        // Tested before blank and '#' lines are skipped, so comments must be UTF-8 too.
        if (!IsUtf8(raw))
            return Fail(number, "the line is not UTF-8 text");
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        // The first '=' divides the line, so a value may itself hold one: "a=b=c" gives key "a"
        // and value "b=c".
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            return Fail(number, QuotedText(line) + " is not a key=value line");
        const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        std::optional<std::string> problem;
        if (!versionSeen) {
            problem = TakeVersion(key, value);
            versionSeen = !problem;
        } else {
            // A second version line also lands here. Its key is not one of the six, so it is
            // treated like any unknown key.
            const auto known = std::find(kPositionKeys.begin(), kPositionKeys.end(), key);
            if (known == kPositionKeys.end() && extra)
                problem = extra(key, value);
            for (std::size_t k = 0; k < kPositionFieldCount; ++k) {
                if (key != kPositionKeys[k])
                    continue;
                std::size_t& seen = lineOf[k];
                if (seen)
                    return Fail(number, key + " is given twice (also on line " +
                                            std::to_string(seen) + ")");
                // Line numbers start at 1, which leaves 0 free to mean "not seen". A repeated key
                // returns above, so the sink gets each key at most once.
                seen = number;
                problem = sink(k, key, value);
            }
        }
        if (problem)
            return Fail(number, *problem);
    }
    // Reached without a version only when every line was blank or a comment, since any other first
    // line has already returned an error.
    if (!versionSeen)
        return Fail(0, "the text is empty; a position begins with " +
                           QuotedText(std::string(kPositionVersionKey) + "=1"));
    // Missing keys show only after the whole text is read, when the sink has already taken the
    // other values. A caller must therefore drop what it collected if an error comes back.
    for (std::size_t k = 0; k < kPositionFieldCount; ++k)
        if (!lineOf[k])
            return Fail(0, std::string("the position has no ") + kPositionKeys[k] + " line");
    return {};
}

std::string JoinPositionText(const std::array<std::string, kPositionFieldCount>& values)
{
    std::string text =
        std::string(kPositionVersionKey) + "=" + std::to_string(kPositionVersion) + "\n";
    // Pairs values with keys by index alone, so `values` must be in the order of kPositionKeys.
    for (std::size_t i = 0; i < kPositionFieldCount; ++i)
        text += std::string(kPositionKeys[i]) + "=" + values[i] + "\n";
    return text;
}
