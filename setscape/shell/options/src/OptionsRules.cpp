// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/OptionsRules.h"

#include <charconv>
#include <climits>
#include <cstdint>

namespace options {

namespace {

// Turns edit text into an int and back, works out up-down steps within a range, and carries option
// values between a dialog and a RenderState. The functions keep no state of their own: the up-down
// position and the RenderState belong to the caller and are changed by reference.
// DecideOptionsEffect compares with the state as it stands, so it has to run before
// ApplyOptionsValues writes to that state.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

int ClampToRange(std::int64_t v, FieldRange range)
{
    if (v < range.lowest)
        return range.lowest;
    if (v > range.highest)
        return range.highest;
    return static_cast<int>(v);
}

}  // namespace

std::optional<int> ParseDialogInt(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    // Blank text or a lone sign is no number, which is different from 0.
    if (begin == end)
        return std::nullopt;
    // Accumulate in 64 bits and stop growing once past the int range.
    std::int64_t magnitude = 0;
    constexpr std::int64_t kLimit = std::int64_t{INT_MAX} + 1;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        // At most 2147483648 * 10 + 9 is reached, far inside 64 bits. Later digits are still
        // checked but not added, so "9999999999" ends as INT_MAX while "9999999999x" is refused.
        if (magnitude <= kLimit)
            magnitude = magnitude * 10 + (c - '0');
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::string FormatDialogInt(int value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

int UpDownStep(std::optional<int> textValue, int delta, FieldRange range,
               std::optional<int>& position)
{
    const std::optional<int> base = textValue ? textValue : position;
    // With neither a text value nor a position, delta is ignored and the lowest is taken. In a
    // range of 0 to 100, 98 + 5 stops on 100, and so does a typed 250 stepped by -1.
    position = base ? ClampToRange(std::int64_t{*base} + delta, range) : range.lowest;
    return *position;
}

OptionsValues ValuesOf(const RenderState& state)
{
    return {state.m_size,    state.m_zoomRate, state.m_maxIter,
            state.m_inColor, state.m_outColor, state.m_force24};
}

OptionsEffect DecideOptionsEffect(const RenderState& view, const OptionsValues& dialog)
{
    OptionsEffect effect;
    effect.sizeChanged = dialog.size != view.m_size;
    // A changed zoom rate or force24 alone asks for no redraw.
    effect.mustRedraw = effect.sizeChanged || dialog.maxIter != view.m_maxIter ||
                        dialog.inColor != view.m_inColor || dialog.outColor != view.m_outColor;
    return effect;
}

void ApplyOptionsValues(RenderState& state, const OptionsValues& dialog)
{
    state.m_zoomRate = dialog.zoomRate;
    state.m_maxIter = dialog.maxIter;
    state.m_inColor = dialog.inColor;
    state.m_outColor = dialog.outColor;
    state.m_force24 = dialog.force24;
    state.m_size = dialog.size;
    // Derived from m_size, so it must follow the assignment above; an odd 401 gives 200.
    state.m_halfSize = state.m_size / 2;
}

}  // namespace options
