// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four fields of the Go To dialog (centre real and imaginary part,
// half-width, Max Iterations) as texts, without windows. The numbers follow
// the position text's rules exactly: written in the shortest form that reads
// back to the same double, read correctly rounded; inf, -inf, nan, -nan and
// nan(0xHEX) stand for the values a spot file may hold besides; Max
// Iterations is any 32-bit whole number. Spaces and tabs around a value are
// ignored.

#include "engine/Colorref.h"
#include "engine/DeepText.h"
#include "engine/SpotRecord.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace go_to {

enum class Field { CenterRe, CenterIm, HalfWidth, Iterations };
inline constexpr std::size_t kFieldCount = 4;
using FieldTexts = std::array<std::string, kFieldCount>;

// The field's label as the dialog shows it, without a mnemonic.
const char* FieldLabel(Field field);

// The texts that show `record`'s centre, half-width and limit.
FieldTexts FormatFields(const SpotRecord& record);

struct ReadResult {
    std::optional<SpotRecord> record;  // none when a field is refused
    Field field = Field::CenterRe;     // then the first field refused
    std::string message;               // and why, naming the field
};

// The record the texts give, with `inColor` and `outColor` as its colours.
ReadResult ReadFields(const FieldTexts& texts, COLORREF inColor, COLORREF outColor);

// Deep Zoom's fields: the centre as its exact decimals, the half-width
// shortest, the limit as a 64-bit whole number (FormatDeepPositionText's
// forms), read by the deep text's rules for a picture of half size
// `halfSize`.
FieldTexts FormatDeepFields(const DeepSpot& spot);

struct DeepReadResult {
    std::optional<DeepSpot> spot;   // none when a field is refused
    Field field = Field::CenterRe;  // then the first field refused
    std::string message;            // and why, naming the field
};

DeepReadResult ReadDeepFields(const FieldTexts& texts, COLORREF inColor, COLORREF outColor,
                              std::int32_t halfSize);

// Whether a text put into a field is a position text rather than a value:
// it has more than one line.
bool IsPositionPaste(std::string_view text);

}  // namespace go_to
