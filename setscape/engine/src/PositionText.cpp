// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PositionText.h"

#include "PositionLines.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace {

// The parts of an IEEE 754 double. With all exponent bits set, a zero fraction is an infinity and
// any other fraction a NaN. kQuietNanFraction, the top fraction bit alone, is the NaN written as
// plain "nan".
constexpr std::uint64_t kSignBit = 0x8000000000000000ull;
constexpr std::uint64_t kExponentBits = 0x7FF0000000000000ull;
constexpr std::uint64_t kFractionBits = 0x000FFFFFFFFFFFFFull;
constexpr std::uint64_t kQuietNanFraction = 0x0008000000000000ull;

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
    // Sixteen hex digits fill 64 bits exactly, so the conversion cannot overflow. from_chars takes
    // no sign and no "0x" here, so callers cut the prefix off first.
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
    // Seven is the length of "nan(0x" plus ")". At exactly that length no digits are left, and
    // ParseHex refuses the empty string.
    if (body.size() < 7 || !EqualsFold(body.substr(0, 6), "nan(0x") || body.back() != ')')
        return std::nullopt;
    const std::optional<std::uint64_t> fraction = ParseHex(body.substr(6, body.size() - 7));
    // A zero fraction would turn the NaN into an infinity, and one above kFractionBits would spill
    // into the exponent and sign bits.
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
            // Leading zeros do not count towards lead: "007" gives 1. Once a non-zero digit is
            // seen, the digits after the point change nothing.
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
    // For "0.001e-400" lead is 0 and zeros 2, so the magnitude is -402: too small. For "12e400" it
    // is 2 + 400 = 402: too large.
    const std::int64_t magnitude = (lead > 0 ? lead : -zeros) + (negative ? -exponent : exponent);
    return magnitude <= 0;
}

// Converts the six values of a version-1 text to a spot record's.
class RecordFields {
public:
    std::optional<std::string> Take(std::size_t field, const std::string& key,
                                    const std::string& value);
    const SpotRecord& Record() const { return m_record; }

private:
    SpotRecord m_record;
};

// Stores one value in the record, or returns the message that says why it cannot.
// ReadPositionLines puts the line number in front of that message.
std::optional<std::string> RecordFields::Take(std::size_t index, const std::string& key,
                                              const std::string& value)
{
    const auto field = (PositionField)index;
    if (field == PositionField::Iterations) {
        std::int32_t n = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // A number outside the 32-bit range fails through ec, trailing text through end. Both get
        // the message that states the range.
        if (ec != std::errc() || end != value.data() + value.size() || value.empty())
            return key + " must be a whole number from -2147483648 to 2147483647, not " +
                   QuotedText(value);
        m_record.maxIter = n;
        return std::nullopt;
    }
    if (field == PositionField::InColor || field == PositionField::OutColor) {
        const std::optional<COLORREF> c = ParsePositionColor(value);
        if (!c)
            return key + " must be a color #RRGGBB or #XXRRGGBB, not " + QuotedText(value);
        (field == PositionField::InColor ? m_record.inColor : m_record.outColor) = *c;
        return std::nullopt;
    }
    const NumberResult n = ParsePositionNumber(value);
    if (n.status == NumberRead::NotANumber)
        return key + " must be a decimal number, inf or nan, not " + QuotedText(value);
    if (n.status == NumberRead::TooLarge)
        return key + " " + QuotedText(value) + " is too large for a double";
    // Only the half-width is refused when it underflows. A centre that does is stored as the zero
    // ParsePositionNumber returns, so "-1e-400" becomes -0.
    if (n.status == NumberRead::TooSmall && field == PositionField::HalfWidth)
        return key + " " + QuotedText(value) + " is too small for a double";
    (field == PositionField::CenterRe   ? m_record.centerX
     : field == PositionField::CenterIm ? m_record.centerY
                                        : m_record.scale) = n.value;
    return std::nullopt;
}

}  // namespace

// Works on the bits for infinities and NaNs, so that a NaN's sign and fraction survive being
// written and read back by ParsePositionNumber. A fraction of 1 is written as "nan(0x1)".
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
    // Without a precision, to_chars writes the shortest decimal that reads back as the same
    // double. The longest takes 24 characters, so 32 are enough.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, ec == std::errc() ? end : buf);
}

// The sign is split off for the non-finite forms and the check of the first character, while
// from_chars gets the whole text with its '-'. A leading '+' or a second '-' is not a number.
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
    // Tested before the range error, since from_chars sets end past the number in that case too:
    // "1e999x" is not a number rather than too large.
    if (end != text.data() + text.size())
        return {};
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves v unchanged on a range error, so the result is built here: the sign
        // bit alone is +0 or -0.
        if (DecimalBelowOne(body))
            return {NumberRead::TooSmall, std::bit_cast<double>(sign)};
        return {NumberRead::TooLarge, 0.0};
    }
    if (ec != std::errc())
        return {};
    return {NumberRead::Ok, v};
}

// The top byte is written, ahead of the red, only when it is not zero: 0x02000000 gives
// "#02000000", while 0 gives "#000000".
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
    // The '#' and six or eight digits. With eight, the first two become the top byte; with six
    // that byte is 0, so "#00RRGGBB" and "#RRGGBB" read the same.
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9))
        return std::nullopt;
    const std::optional<std::uint64_t> v = ParseHex(text.substr(1));
    if (!v)
        return std::nullopt;
    const auto rgb = (std::uint32_t)(*v & 0xFFFFFFu);
    const auto high = (std::uint32_t)(*v >> 24);
    // The arguments are not masked, so this relies on MakeColorref using just the low byte of
    // each: for "#123456" they are 0x12, 0x1234 and 0x123456.
    return (high << 24) | MakeColorref(rgb >> 16, rgb >> 8, rgb);
}

std::string FormatPositionText(const SpotRecord& record)
{
    // These values carry no keys, so their order must stay that of kPositionKeys.
    return JoinPositionText(
        {FormatPositionNumber(record.centerX), FormatPositionNumber(record.centerY),
         FormatPositionNumber(record.scale), std::to_string(record.maxIter),
         FormatPositionColor(record.inColor), FormatPositionColor(record.outColor)});
}

PositionTextResult ParsePositionText(std::string_view text)
{
    RecordFields fields;
    std::string error;
    // On an error the fields taken so far are dropped with `fields`, so no half-filled record gets
    // out.
    if (!ReadPositionFields(text, fields, error))
        return {std::nullopt, std::move(error)};
    return {fields.Record(), {}};
}

// Reads only the coloring line, which arrives through the extra sink. The six values are ignored,
// but their lines must still be there exactly once, or the result is none.
std::optional<ColoringMode> ParsePositionColoring(std::string_view text)
{
    std::optional<ColoringMode> mode;
    const std::string error = ReadPositionLines(
        text, [](std::size_t, const std::string&, const std::string&) { return std::nullopt; },
        [&mode](const std::string& key, const std::string& value) -> std::optional<std::string> {
            // Once a mode is set, later lines with this key are passed over. No extra line causes
            // an error here.
            if (key == kPositionColoringKey && !mode)
                mode = ColoringFromName(value);
            return std::nullopt;
        });
    return error.empty() ? mode : std::nullopt;
}
