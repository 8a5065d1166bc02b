// SPDX-License-Identifier: GPL-3.0-or-later
#include "goto/GoToFields.h"

#include "engine/PositionText.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace go_to {

namespace {

// Indexed by the value of Field, so the order must stay that of the enumerators: Field::HalfWidth
// is 2 and picks "Half-width".
constexpr const char* kLabels[kFieldCount] = {"Center Re", "Center Im", "Half-width",
                                              "Max Iterations"};

// `s` without the spaces and tabs around it.
std::string_view Trim(std::string_view s)
{
    // A text of nothing but blanks has no first character to keep and gives an empty view.
    // Otherwise " 1.5 " has its first kept character at 1 and its last at 3, so 3 - 1 + 1 = 3
    // characters remain. The result points into the caller's text, which must outlive it.
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string Quoted(std::string_view s)
{
    return std::string(1, '\'').append(s).append(1, '\'');
}

// The double of a number field, or why it is refused.
std::optional<double> ReadNumber(Field field, std::string_view text, std::string& message)
{
    const std::string label = FieldLabel(field);
    const NumberResult n = ParsePositionNumber(text);
    switch (n.status) {
    case NumberRead::Ok: return n.value;
    case NumberRead::NotANumber:
        message = label + " must be a decimal number, inf or nan, not " + Quoted(text) + ".";
        return std::nullopt;
    case NumberRead::TooLarge:
        message = label + " " + Quoted(text) + " is too large for a double.";
        return std::nullopt;
    case NumberRead::TooSmall:
        // A centre that close to zero is zero of its sign; a half-width
        // cannot show anything.
        if (field != Field::HalfWidth)
            return n.value;
        message = label + " " + Quoted(text) + " is too small for a double.";
        return std::nullopt;
    }
    // Reached only by a status that no case above handles; the field is then refused with
    // `message` left as it was.
    return std::nullopt;
}

// The whole text must be the number. from_chars stops at the first character that does not fit, so
// "1e3" reads 1 with `end` at the "e" and is refused; 2147483648 is refused through `ec`, being
// out of range. A leading "+" is refused too, as from_chars takes only a minus sign.
std::optional<std::int32_t> ReadLimit(std::string_view text, std::string& message)
{
    std::int32_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (!text.empty() && ec == std::errc() && end == text.data() + text.size())
        return n;
    message = std::string(FieldLabel(Field::Iterations)) +
              " must be a whole number from -2147483648 to 2147483647, not " + Quoted(text) + ".";
    return std::nullopt;
}

}  // namespace

const char* FieldLabel(Field field)
{
    return kLabels[(std::size_t)field];
}

// The texts stand in the order of Field, because ReadFields takes them back by index.
FieldTexts FormatFields(const SpotRecord& record)
{
    return {FormatPositionNumber(record.centerX), FormatPositionNumber(record.centerY),
            FormatPositionNumber(record.scale), std::to_string(record.maxIter)};
}

ReadResult ReadFields(const FieldTexts& texts, COLORREF inColor, COLORREF outColor)
{
    ReadResult result;
    SpotRecord record;
    record.inColor = inColor;
    record.outColor = outColor;
    // Targets for indices 0 to 2 only. Index 3, the limit, is an integer and leaves the loop body
    // by `continue` before this array is used.
    double* const numbers[] = {&record.centerX, &record.centerY, &record.scale};
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const auto field = (Field)i;
        const std::string_view text = Trim(texts[i]);
        if (field == Field::Iterations) {
            const std::optional<std::int32_t> limit = ReadLimit(text, result.message);
            if (!limit) {
                result.field = field;
                return result;
            }
            record.maxIter = *limit;
            continue;
        }
        const std::optional<double> value = ReadNumber(field, text, result.message);
        if (!value) {
            result.field = field;
            return result;
        }
        *numbers[i] = *value;
    }
    // Set only after all four fields were read, so an early return leaves `record` empty, with
    // `field` and `message` telling why.
    result.record = record;
    return result;
}

FieldTexts FormatDeepFields(const DeepSpot& spot)
{
    return {FormatDeepDecimal(spot.view.centerX), FormatDeepDecimal(spot.view.centerY),
            FormatDeepScale(spot.view.scale), std::to_string(spot.maxIter)};
}

DeepReadResult ReadDeepFields(const FieldTexts& texts, COLORREF inColor, COLORREF outColor,
                              std::int32_t halfSize)
{
    DeepReadResult result;
    // Adds the final full stop, so the reasons passed in must come without one.
    const auto refuse = [&result](Field field, const std::string& why) {
        result.field = field;
        result.message = why + ".";
        return result;
    };
    const std::string_view re = Trim(texts[0]), im = Trim(texts[1]), hw = Trim(texts[2]);
    // The centre's bits follow from the half-width; its form is checked
    // first, so the first field refused is the first one in the dialog.
    const BigFloat full = FullDeepPosition().scale;
    // This pass only checks: the values read at the full view's scale are dropped, and the centre
    // is read again below.
    for (const Field f : {Field::CenterRe, Field::CenterIm}) {
        const DeepNumberResult c =
            ParseDeepCenter(FieldLabel(f), f == Field::CenterRe ? re : im, full, halfSize);
        if (!c.value)
            return refuse(f, c.error);
    }
    const DeepNumberResult scale = ParseDeepScale(FieldLabel(Field::HalfWidth), hw);
    if (!scale.value)
        return refuse(Field::HalfWidth, scale.error);
    const std::string_view limitText = Trim(texts[3]);
    const std::optional<std::int64_t> limit = ParseDeepIterations(limitText);
    if (!limit)
        return refuse(Field::Iterations, std::string(FieldLabel(Field::Iterations)) +
                                             " must be a whole number from -2147483648 to " +
                                             std::to_string(kDeepTextMaxIterations) + ", not " +
                                             Quoted(limitText));
    DeepSpot spot;
    // The scale has to be stored before the centre is read, since both calls below take it to
    // settle the centre's precision.
    spot.view.scale = *scale.value;
    spot.view.centerX = *ParseDeepCenter("", re, spot.view.scale, halfSize).value;
    spot.view.centerY = *ParseDeepCenter("", im, spot.view.scale, halfSize).value;
    spot.maxIter = *limit;
    spot.inColor = inColor;
    spot.outColor = outColor;
    result.spot = spot;
    return result;
}

bool IsPositionPaste(std::string_view text)
{
    // One line break anywhere is enough, even at the end: "1.5" followed by a newline counts as a
    // position text. A lone carriage return counts as well.
    return text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos;
}

}  // namespace go_to
