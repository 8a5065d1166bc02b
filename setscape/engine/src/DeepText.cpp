// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DeepText.h"

#include "PositionLines.h"
#include "engine/PositionText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

namespace {

// mpfr_get_str's digits and exponent (value = 0.DIGITS * 10^exponent),
// the sign taken off and trailing zeros dropped.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    long exponent = 0;
};

DecimalDigits DigitsOf(mpfr_srcptr v, std::size_t count)
{
    mpfr_exp_t e = 0;
    // MPFR allocates this string, so it is copied and then released with mpfr_free_str.
    char* raw = mpfr_get_str(nullptr, &e, 10, count, v, MPFR_RNDN);
    DecimalDigits d;
    d.digits = raw;
    mpfr_free_str(raw);
    if (!d.digits.empty() && d.digits[0] == '-') {
        d.negative = true;
        d.digits.erase(0, 1);
    }
    // The exponent counts from the front of the digits, so dropping zeros at the end leaves the
    // value alone. One digit always stays.
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    d.exponent = (long)e;
    return d;
}

// The digits as a decimal without an exponent.
std::string Positional(const DecimalDigits& d)
{
    std::string s = d.negative ? "-" : "";
    const long n = (long)d.digits.size();
    // Digits 25 with exponent -2 give 0.0025, with exponent 4 give 2500, and with exponent 1 give
    // 2.5: the three cases below in turn.
    if (d.exponent <= 0)
        return s.append("0.").append((std::size_t)-d.exponent, '0').append(d.digits);
    if (d.exponent >= n)
        return s.append(d.digits).append((std::size_t)(d.exponent - n), '0');
    return s.append(d.digits, 0, (std::size_t)d.exponent)
        .append(".")
        .append(d.digits, (std::size_t)d.exponent);
}

// The syntax of a deep number: an optional '-', digits with at most one
// point (at least one digit), and an optional exponent e or E with an
// optional sign and digits. The digits after the point less the exponent
// are stored in `fractionDigits` (clamped far beyond any use).
bool IsDecimal(std::string_view s, long* fractionDigits)
{
    // This check runs before mpfr_strtofr, which by itself would also take leading blanks, "inf"
    // and "nan", and would stop quietly at trailing characters.
    std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    long digits = 0, afterPoint = 0;
    bool point = false;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        // A second point fails this test and the digit test, so the text is refused.
        if (s[i] == '.' && !point)
            point = true;
        else if (s[i] >= '0' && s[i] <= '9')
            ++digits, afterPoint += point ? 1 : 0;
        else
            return false;
    }
    if (digits == 0)
        return false;
    long exponent = 0;
    if (i < s.size()) {
        ++i;
        const bool negative = i < s.size() && s[i] == '-';
        i += (i < s.size() && (s[i] == '-' || s[i] == '+')) ? 1 : 0;
        // An exponent mark needs digits after it: "1e" and "1e-" are refused.
        if (i == s.size())
            return false;
        for (; i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            // Held at 1e9 however many digits follow.
            exponent = std::min(exponent * 10 + (s[i] - '0'), 1000000000L);
        }
        // For "1.25e-3" there are 2 digits after the point and the exponent is -3, so 5 is stored:
        // 0.00125 has five decimals.
        exponent = negative ? -exponent : exponent;
    }
    *fractionDigits = afterPoint - exponent;
    return true;
}

// Reads a decimal of the syntax above at `bits`; whether it was exact.
bool ReadDecimal(BigFloat& into, const std::string& text, mpfr_prec_t bits)
{
    mpfr_set_prec(into.get(), bits);
    // mpfr_strtofr returns 0 when the result was not rounded.
    return mpfr_strtofr(into.get(), text.c_str(), nullptr, 10, MPFR_RNDN) == 0;
}

DeepNumberResult NotADecimal(std::string_view key, std::string_view text)
{
    return {std::nullopt, std::string(key) + " must be a decimal number, not " + QuotedText(text)};
}

std::string TooLarge(std::string_view key, std::string_view text, const char* limit)
{
    return std::string(key) + " " + QuotedText(text) + " is " + limit;
}

// Gathers a text's six values; the centre is read once the half-width is
// known, since its precision follows from it.
class DeepFields {
public:
    explicit DeepFields(std::int32_t halfSize) : m_halfSize(halfSize) {}
    // Takes one field's text; gives the error message, or nothing when the value was accepted.
    std::optional<std::string> Take(std::size_t field, const std::string& key,
                                    const std::string& value);
    DeepSpot Finish() const;

private:
    std::int32_t m_halfSize;
    DeepSpot m_spot;
    // The texts of center-re and center-im, kept until Finish can choose the precision.
    std::array<std::string, 2> m_center;
};

std::optional<std::string> DeepFields::Take(std::size_t index, const std::string& key,
                                            const std::string& value)
{
    switch ((PositionField)index) {
    case PositionField::CenterRe:
    case PositionField::CenterIm: {
        // Checked here, where the line is known; read again in Finish.
        const DeepNumberResult r = ParseDeepCenter(key, value, m_spot.view.scale, 1);
        // Only the syntax and size matter here. The value is dropped and its text kept, as the
        // half-width may still be unknown.
        if (!r.value)
            return r.error;
        m_center[index == (std::size_t)PositionField::CenterRe ? 0 : 1] = value;
        return std::nullopt;
    }
    case PositionField::HalfWidth: {
        DeepNumberResult r = ParseDeepScale(key, value);
        if (!r.value)
            return r.error;
        m_spot.view.scale = *r.value;
        return std::nullopt;
    }
    case PositionField::Iterations: {
        // Negative limits are kept as written; ViewOf in DeepPicture.cpp raises them to 0 for
        // drawing.
        const std::optional<std::int64_t> n = ParseDeepIterations(value);
        if (!n)
            return key + " must be a whole number from -2147483648 to " +
                   std::to_string(kDeepTextMaxIterations) + ", not " + QuotedText(value);
        m_spot.maxIter = *n;
        return std::nullopt;
    }
    case PositionField::InColor:
    // Both colours leave the switch and share the parsing below.
    case PositionField::OutColor: break;
    }
    const std::optional<COLORREF> c = ParsePositionColor(value);
    if (!c)
        return key + " must be a color #RRGGBB or #XXRRGGBB, not " + QuotedText(value);
    (index == (std::size_t)PositionField::InColor ? m_spot.inColor : m_spot.outColor) = *c;
    return std::nullopt;
}

DeepSpot DeepFields::Finish() const
{
    // The results below are dereferenced unchecked, so Take must have accepted both centre texts
    // first; an empty text would yield no value.
    DeepSpot spot = m_spot;
    spot.view.centerX =
        *ParseDeepCenter("center-re", m_center[0], spot.view.scale, m_halfSize).value;
    spot.view.centerY =
        *ParseDeepCenter("center-im", m_center[1], spot.view.scale, m_halfSize).value;
    return spot;
}

}  // namespace

bool SameDeepSpot(const DeepSpot& a, const DeepSpot& b)
{
    // SameBigFloat compares precisions too, so equal centres held at different precisions make
    // different spots.
    return SameDeepPosition(a.view, b.view) && a.maxIter == b.maxIter && a.inColor == b.inColor &&
           a.outColor == b.outColor;
}

std::string FormatDeepDecimal(const BigFloat& value)
{
    mpfr_srcptr v = value.get();
    // Zero has no exponent to work with, so it is answered here, with its sign kept.
    if (mpfr_zero_p(v))
        return mpfr_signbit(v) ? "-0" : "0";
    // v = M * 2^q with M of Bits() bits: at most Bits() + max(0, -q)
    // significant decimal digits, all of them exact.
    const long q = (long)mpfr_get_exp(v) - (long)value.Bits();
    // For 0.75 held at 64 bits, q is -64 and 130 digits are asked for; DigitsOf drops the zeros
    // and leaves 75.
    const auto count = (std::size_t)(value.Bits() + std::max(0L, -q) + 2);
    return Positional(DigitsOf(v, count));
}

std::string FormatDeepScale(const BigFloat& scale)
{
    mpfr_srcptr v = scale.get();
    if (!mpfr_regular_p(v))
        return FormatDeepDecimal(scale);
    DecimalDigits d;
    BigFloat back(scale.Bits());
    // Looks for the fewest digits that read back as the same value at the scale's own precision.
    // It ends because enough digits pin down any binary value; 17 do for 53 bits.
    for (std::size_t n = 1;; ++n) {
        // At least 2 digits are requested, but a trailing zero is dropped again, so a scale of 3
        // still comes out as "3".
        d = DigitsOf(v, std::max<std::size_t>(n, 2));
        std::string text = d.negative ? "-0." : "0.";
        text.append(d.digits).append("e").append(std::to_string(d.exponent));
        mpfr_strtofr(back.get(), text.c_str(), nullptr, 10, MPFR_RNDN);
        if (mpfr_equal_p(back.get(), v))
            break;
    }
    // From the form 0.DIGITS to one digit before the point, which lowers the exponent by 1. So
    // 0.00001 has -5 and is written in full, while 0.000001 becomes 1e-6.
    const long decimalExponent = d.exponent - 1;
    if (decimalExponent >= -5 && decimalExponent < 17)
        return Positional(d);
    std::string s = d.negative ? "-" : "";
    s.append(d.digits, 0, 1);
    if (d.digits.size() > 1)
        s.append(".").append(d.digits, 1);
    return s.append("e").append(std::to_string(decimalExponent));
}

DeepNumberResult ParseDeepScale(std::string_view key, std::string_view text)
{
    long fraction = 0;
    const std::string s(text);
    if (!IsDecimal(text, &fraction))
        return NotADecimal(key, text);
    BigFloat scale(kDeepScaleBits);
    ReadDecimal(scale, s, kDeepScaleBits);
    // The sign is tested first, so zero is gone before the exponent tests, which hold only for
    // regular values.
    if (mpfr_sgn(scale.get()) <= 0)
        return {std::nullopt, std::string(key) + " must be above 0, not " + QuotedText(text)};
    if (!mpfr_regular_p(scale.get()) || mpfr_get_exp(scale.get()) > kDeepMaxScaleExponent)
        return {std::nullopt, TooLarge(key, text, "too large for Deep Zoom (at most 1.8e19)")};
    if (mpfr_get_exp(scale.get()) <= kDeepMinScaleExponent)
        return {std::nullopt, TooLarge(key, text, "too small for Deep Zoom (at least 1e-9000)")};
    return {scale, {}};
}

DeepNumberResult ParseDeepCenter(std::string_view key, std::string_view text, const BigFloat& scale,
                                 std::int32_t halfSize)
{
    long fraction = 0;
    const std::string s(text);
    if (!IsDecimal(text, &fraction))
        return NotADecimal(key, text);
    const mpfr_prec_t bits = DeepCenterBits(scale, halfSize);
    BigFloat c(bits);
    // A decimal with f digits after the point that is exact in binary needs at most f bits there,
    // so f plus the bits of the whole part suffices to hold it. A value such as 0.1 is exact at no
    // precision and keeps the rounding to `bits`.
    if (!ReadDecimal(c, s, bits) && mpfr_regular_p(c.get()) && fraction > 0) {
        // An exact binary value of more bits (a text written here at a
        // larger picture size) keeps them, up to 4096 more.
        const mpfr_prec_t exact = fraction + std::max<long>(0, (long)mpfr_get_exp(c.get())) + 1;
        BigFloat wide(bits);
        // The cap limits how much precision a long text can demand. When the wider read is inexact
        // too, the first value stands.
        if (exact > bits && exact <= bits + 4096 && ReadDecimal(wide, s, exact))
            c = wide;
    }
    // Infinity is refused, but zero is a valid centre, so the exponent is read only for regular
    // values.
    if (!mpfr_number_p(c.get()) ||
        (mpfr_regular_p(c.get()) && mpfr_get_exp(c.get()) > kDeepMaxCenterExponent))
        return {std::nullopt, TooLarge(key, text, "too large for Deep Zoom (at most 1.8e19)")};
    return {c, {}};
}

std::optional<std::int64_t> ParseDeepIterations(std::string_view text)
{
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars stops at the first character that does not fit, so "12a" is caught by the end
    // test. It takes no leading blank or '+'.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() ||
        n < -2147483648LL || n > kDeepTextMaxIterations)
        return std::nullopt;
    return n;
}

std::string FormatDeepPositionText(const DeepSpot& spot)
{
    // The centre is written with all its digits, the half-width with just enough to read back the
    // same.
    return JoinPositionText({FormatDeepDecimal(spot.view.centerX),
                             FormatDeepDecimal(spot.view.centerY), FormatDeepScale(spot.view.scale),
                             std::to_string(spot.maxIter), FormatPositionColor(spot.inColor),
                             FormatPositionColor(spot.outColor)});
}

DeepTextResult ParseDeepPositionText(std::string_view text, std::int32_t halfSize)
{
    DeepFields fields(halfSize);
    std::string error;
    // Finish relies on every field having passed through Take, so it runs only after this
    // succeeds.
    if (!ReadPositionFields(text, fields, error))
        return {std::nullopt, std::move(error)};
    return {fields.Finish(), {}};
}
