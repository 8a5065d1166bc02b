// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PositionText.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace {

constexpr std::uint64_t kSignBit = 0x8000000000000000ull;
constexpr std::uint64_t kExponentBits = 0x7FF0000000000000ull;
constexpr std::uint64_t kFractionBits = 0x000FFFFFFFFFFFFFull;
constexpr std::uint64_t kQuietNanFraction = 0x0008000000000000ull;

enum class Field { CenterRe, CenterIm, HalfWidth, Iterations, InColor, OutColor };
constexpr std::size_t kFieldCount = 6;

struct Key {
    const char* name;
    Field field;
};
// In the order the text is written.
constexpr std::array<Key, kFieldCount> kKeys{{{"center-re", Field::CenterRe},
                                              {"center-im", Field::CenterIm},
                                              {"half-width", Field::HalfWidth},
                                              {"iterations", Field::Iterations},
                                              {"in-color", Field::InColor},
                                              {"out-color", Field::OutColor}}};

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

bool EqualsFold(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// The value of 1 to 16 hex digits, none for anything else.
std::optional<std::uint64_t> ParseHex(std::string_view digits)
{
    if (digits.empty() || digits.size() > 16)
        return std::nullopt;
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return v;
}

// The bits of inf, nan or nan(0xHEX) without a sign; none for other text.
std::optional<std::uint64_t> NonFiniteBits(std::string_view body)
{
    if (EqualsFold(body, "inf"))
        return kExponentBits;
    if (EqualsFold(body, "nan"))
        return kExponentBits | kQuietNanFraction;
    if (body.size() < 7 || !EqualsFold(body.substr(0, 6), "nan(0x") || body.back() != ')')
        return std::nullopt;
    const std::optional<std::uint64_t> fraction = ParseHex(body.substr(6, body.size() - 7));
    if (!fraction || *fraction == 0 || *fraction > kFractionBits)
        return std::nullopt;
    return kExponentBits | *fraction;
}

// Whether a decimal without sign that std::from_chars found out of range
// is below 1 (so it underflowed) rather than above (overflowed): the
// position of its first significant digit plus its exponent.
bool DecimalBelowOne(std::string_view body)
{
    std::int64_t lead = 0;   // digits before the point from the first non-zero one
    std::int64_t zeros = 0;  // zeros after the point before the first non-zero digit
    bool seenDigit = false, afterPoint = false;
    std::size_t i = 0;
    for (; i < body.size() && body[i] != 'e' && body[i] != 'E'; ++i) {
        const char c = body[i];
        if (c == '.') {
            afterPoint = true;
        } else if (!afterPoint) {
            seenDigit = seenDigit || c != '0';
            lead += seenDigit ? 1 : 0;
        } else if (!seenDigit) {
            if (c != '0')
                seenDigit = true;
            else
                ++zeros;
        }
    }
    std::int64_t exponent = 0;
    bool negative = false;
    for (std::size_t j = i + 1; j < body.size(); ++j) {
        if (body[j] == '-')
            negative = true;
        else if (body[j] >= '0' && body[j] <= '9' && exponent < 1000000000)
            exponent = exponent * 10 + (body[j] - '0');
    }
    const std::int64_t magnitude = (lead > 0 ? lead : -zeros) + (negative ? -exponent : exponent);
    return magnitude <= 0;
}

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
            cp = (cp << 6) | ((unsigned char)s[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

std::string Quoted(std::string_view s)
{
    std::string q;
    q.reserve(s.size() + 2);
    q.append(1, '\'').append(s).append(1, '\'');
    return q;
}

// Reads the lines of one text into a record.
class PositionReader {
public:
    PositionTextResult Read(std::string_view text);

private:
    // The error for line `number`, or for the text as a whole when 0.
    PositionTextResult Fail(std::size_t number, const std::string& why) const
    {
        return {std::nullopt, number ? "line " + std::to_string(number) + ": " + why : why};
    }
    std::optional<std::string> TakeVersion(const std::string& key, const std::string& value);
    std::optional<std::string> TakeField(Field field, const std::string& key,
                                         const std::string& value);

    SpotRecord m_record;
    std::array<std::size_t, kFieldCount> m_lineOf{};  // 0: not seen yet
    bool m_versionSeen = false;
};

std::optional<std::string> PositionReader::TakeVersion(const std::string& key,
                                                       const std::string& value)
{
    const std::string expected = std::string(kPositionVersionKey) + "=1";
    if (key != kPositionVersionKey)
        return "the text must begin with " + Quoted(expected) + ", not " +
               Quoted(key + "=" + value);
    int version = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), version);
    if (ec != std::errc() || end != value.data() + value.size() || value.empty())
        return "the version must be a whole number, not " + Quoted(value);
    if (version != kPositionVersion)
        return "version " + value +
               " of the position text is not known here; this program reads "
               "version 1";
    m_versionSeen = true;
    return std::nullopt;
}

std::optional<std::string> PositionReader::TakeField(Field field, const std::string& key,
                                                     const std::string& value)
{
    if (field == Field::Iterations) {
        std::int32_t n = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (ec != std::errc() || end != value.data() + value.size() || value.empty())
            return key + " must be a whole number from -2147483648 to 2147483647, not " +
                   Quoted(value);
        m_record.maxIter = n;
        return std::nullopt;
    }
    if (field == Field::InColor || field == Field::OutColor) {
        const std::optional<COLORREF> c = ParsePositionColor(value);
        if (!c)
            return key + " must be a color #RRGGBB or #XXRRGGBB, not " + Quoted(value);
        (field == Field::InColor ? m_record.inColor : m_record.outColor) = *c;
        return std::nullopt;
    }
    const NumberResult n = ParsePositionNumber(value);
    if (n.status == NumberRead::NotANumber)
        return key + " must be a decimal number, inf or nan, not " + Quoted(value);
    if (n.status == NumberRead::TooLarge)
        return key + " " + Quoted(value) + " is too large for a double";
    if (n.status == NumberRead::TooSmall && field == Field::HalfWidth)
        return key + " " + Quoted(value) + " is too small for a double";
    (field == Field::CenterRe   ? m_record.centerX
     : field == Field::CenterIm ? m_record.centerY
                                : m_record.scale) = n.value;
    return std::nullopt;
}

PositionTextResult PositionReader::Read(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::size_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t nl = text.find('\n', at);
        std::string_view raw = text.substr(at, nl == std::string_view::npos ? nl : nl - at);
        at = nl == std::string_view::npos ? text.size() : nl + 1;
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        if (!IsUtf8(raw))
            return Fail(number, "the line is not UTF-8 text");
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            return Fail(number, Quoted(line) + " is not a key=value line");
        const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        std::optional<std::string> problem;
        if (!m_versionSeen) {
            problem = TakeVersion(key, value);
        } else {
            for (const Key& k : kKeys) {
                if (key != k.name)
                    continue;
                std::size_t& seen = m_lineOf[(std::size_t)k.field];
                if (seen)
                    return Fail(number, key + " is given twice (also on line " +
                                            std::to_string(seen) + ")");
                seen = number;
                problem = TakeField(k.field, key, value);
            }
        }
        if (problem)
            return Fail(number, *problem);
    }
    if (!m_versionSeen)
        return Fail(0, "the text is empty; a position begins with " +
                           Quoted(std::string(kPositionVersionKey) + "=1"));
    for (const Key& k : kKeys)
        if (!m_lineOf[(std::size_t)k.field])
            return Fail(0, std::string("the position has no ") + k.name + " line");
    return {m_record, {}};
}

}  // namespace

std::string FormatPositionNumber(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if ((bits & kExponentBits) == kExponentBits) {
        std::string s = (bits & kSignBit) ? "-" : "";
        const std::uint64_t fraction = bits & kFractionBits;
        if (fraction == 0)
            return s + "inf";
        if (fraction == kQuietNanFraction)
            return s + "nan";
        char hex[24];
        std::snprintf(hex, sizeof hex, "%llx", (unsigned long long)fraction);
        return s + "nan(0x" + hex + ")";
    }
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, ec == std::errc() ? end : buf);
}

NumberResult ParsePositionNumber(std::string_view text)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view body = negative ? text.substr(1) : text;
    const std::uint64_t sign = negative ? kSignBit : 0;
    if (const std::optional<std::uint64_t> bits = NonFiniteBits(body))
        return {NumberRead::Ok, std::bit_cast<double>(*bits | sign)};
    // from_chars also takes "infinity" and NaN forms, which are not ours;
    // a decimal begins with a digit or the point.
    if (body.empty() || !((body[0] >= '0' && body[0] <= '9') || body[0] == '.'))
        return {};
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (end != text.data() + text.size())
        return {};
    if (ec == std::errc::result_out_of_range) {
        if (DecimalBelowOne(body))
            return {NumberRead::TooSmall, std::bit_cast<double>(sign)};
        return {NumberRead::TooLarge, 0.0};
    }
    if (ec != std::errc())
        return {};
    return {NumberRead::Ok, v};
}

std::string FormatPositionColor(COLORREF color)
{
    char buf[16];
    const std::uint32_t high = color >> 24;
    if (high)
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", high, RedOf(color), GreenOf(color),
                      BlueOf(color));
    else
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", RedOf(color), GreenOf(color),
                      BlueOf(color));
    return buf;
}

std::optional<COLORREF> ParsePositionColor(std::string_view text)
{
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9))
        return std::nullopt;
    const std::optional<std::uint64_t> v = ParseHex(text.substr(1));
    if (!v)
        return std::nullopt;
    const auto rgb = (std::uint32_t)(*v & 0xFFFFFFu);
    const auto high = (std::uint32_t)(*v >> 24);
    return (high << 24) | MakeColorref(rgb >> 16, rgb >> 8, rgb);
}

std::string FormatPositionText(const SpotRecord& record)
{
    const std::string values[kFieldCount] = {
        FormatPositionNumber(record.centerX), FormatPositionNumber(record.centerY),
        FormatPositionNumber(record.scale),   std::to_string(record.maxIter),
        FormatPositionColor(record.inColor),  FormatPositionColor(record.outColor)};
    std::string text =
        std::string(kPositionVersionKey) + "=" + std::to_string(kPositionVersion) + "\n";
    for (std::size_t i = 0; i < kFieldCount; ++i)
        text += std::string(kKeys[i].name) + "=" + values[i] + "\n";
    return text;
}

PositionTextResult ParsePositionText(std::string_view text)
{
    return PositionReader().Read(text);
}
