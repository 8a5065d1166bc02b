// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Options dialog's rules without any window: the ranges of its three
// numbers, the clamp applied to an edit's value, the integer exchange of an
// edit's text, the step of an up-down control, the defaults, and the view's
// decision what a confirmed dialog changes.

#include "engine/Colorref.h"
#include "engine/RenderState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace options {

// The range of one number field; the up-down control and the clamp share it.
struct FieldRange {
    int lowest;
    int highest;
    int defaultValue;
};

inline constexpr FieldRange kZoomRateRange{1, 50, 3};
inline constexpr FieldRange kMaxIterRange{1, 32767, 200};
inline constexpr FieldRange kScreenSizeRange{128, 1024, 400};

// What the Defaults button puts into the dialog.
inline constexpr COLORREF kDefaultInColor = 0x00400040;
inline constexpr COLORREF kDefaultOutColor = 0x00C0C0C0;
inline constexpr int kDefaultForce24 = 1;

// The bound an edit's text is set to when `value` (compared as a signed int)
// lies outside `range`; nothing when it lies inside.
constexpr std::optional<int> ClampTarget(int value, FieldRange range)
{
    if (value < range.lowest)
        return range.lowest;
    if (value > range.highest)
        return range.highest;
    return std::nullopt;
}

// The integer exchange of an edit's text: blanks and tabs around an optional
// sign and at least one decimal digit. Values beyond the int range saturate
// at its ends. Anything else is not an integer: nothing.
std::optional<int> ParseDialogInt(std::string_view text);

// The text an int is shown as: plain decimal, no thousands separators.
std::string FormatDialogInt(int value);

// One step of an up-down control bound to an edit. The step starts from the
// edit's value when its text is an integer, else from `position` (the last
// value the control wrote); with neither it gives the lowest value. The
// result never leaves `range`; `position` becomes the result, which the edit
// then shows.
int UpDownStep(std::optional<int> textValue, int delta, FieldRange range,
               std::optional<int>& position);

// The size of each step of an up-down control held down (its button, or
// Up or Down in its edit) for `heldMs` milliseconds since the press: 1 for
// the first 2 seconds, then 5, and 20 from 5 seconds on. A negative time
// (a clock set back) counts as 0.
constexpr int UpDownAccelStep(std::int64_t heldMs)
{
    if (heldMs < 2000)
        return 1;
    if (heldMs < 5000)
        return 5;
    return 20;
}

// The six values that pass between the view and the dialog.
struct OptionsValues {
    std::int32_t size = 0;
    std::int32_t zoomRate = 0;
    std::int32_t maxIter = 0;
    COLORREF inColor = 0;
    COLORREF outColor = 0;
    std::int32_t force24 = 0;
};

OptionsValues ValuesOf(const RenderState& state);

// What a confirmed dialog changes, decided before its values are copied in.
struct OptionsEffect {
    bool sizeChanged = false;
    bool mustRedraw = false;  // size, iteration limit or one of the colours
};

OptionsEffect DecideOptionsEffect(const RenderState& view, const OptionsValues& dialog);

// Copies the dialog's values into the state in the view's order (zoom rate,
// iteration limit, colours, Force 24-bit, size) and sets m_halfSize.
void ApplyOptionsValues(RenderState& state, const OptionsValues& dialog);

}  // namespace options
