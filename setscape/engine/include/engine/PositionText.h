// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Positions as text: the six values of a spot record as UTF-8 lines of
// key=value, for the clipboard, dialogs and the command line.
//
//   setscape-position=1        the version line, always first
//   center-re=-0.75            the centre's real part
//   center-im=0.1              the centre's imaginary part
//   half-width=1.5             half the edge of the region (m_scale)
//   iterations=200             Max Iterations, any 32-bit integer
//   in-color=#400040           #RRGGBB, or #XXRRGGBB when the spot's unused
//   out-color=#C0C0C0          high byte XX is not zero
//
// Numbers are written in their shortest form that reads back to the same
// double (std::to_chars) and read with std::from_chars, correctly rounded
// from any number of digits. Infinities are "inf" and "-inf"; a NaN is
// "nan" or "-nan", followed by its 52 fraction bits in hex, "nan(0x1)",
// unless it is the usual quiet NaN (fraction 0x8000000000000). So every
// record, NaN bits included, reads back to the same 40 bytes.
//
// Reading: a byte-order mark, blank lines, lines whose first non-blank
// character is '#', spaces and tabs around keys and values, and CR before
// LF are allowed. The version line must come first, and a version other
// than 1 is refused. Each of the six keys must appear exactly once; keys
// this version does not know are ignored, so later versions can add keys
// without breaking this reader. A centre too close to zero for a double
// reads as zero of its sign; a number too large for a double, and a
// half-width too small for one, are refused.

#include "engine/Coloring.h"
#include "engine/Colorref.h"
#include "engine/SpotRecord.h"

#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* kPositionVersionKey = "setscape-position";
inline constexpr int kPositionVersion = 1;

// The text of a record: the version line and the six keys in the order
// above, each line ended by '\n'.
std::string FormatPositionText(const SpotRecord& record);

struct PositionTextResult {
    std::optional<SpotRecord> record;  // none when the text is refused
    std::string error;                 // then why, "line 3: ..." where a line is to blame
};

PositionTextResult ParsePositionText(std::string_view text);

// A text spot's line "coloring=NAME" (ColoringName), after the six: the
// colouring mode of the picture it was saved from. Readers of the six
// ignore it; a name this program does not know is ignored too.
inline constexpr const char* kPositionColoringKey = "coloring";

// The mode of a text's coloring line; none when it has none, names a mode
// not known here, or the text is not a position text.
std::optional<ColoringMode> ParsePositionColoring(std::string_view text);

// A number as the text writes it.
std::string FormatPositionNumber(double value);

// What reading a number gave.
enum class NumberRead {
    Ok,
    NotANumber,  // not of the number syntax at all
    TooLarge,    // a decimal beyond the largest double
    TooSmall,    // a non-zero decimal that rounds to zero; `value` is that zero
};

struct NumberResult {
    NumberRead status = NumberRead::NotANumber;
    double value = 0.0;
};

// A number of the text's syntax: an optional '-', then a decimal (digits
// with an optional point and exponent, as std::from_chars reads them), or
// inf, nan or nan(0xHEX), in any case.
NumberResult ParsePositionNumber(std::string_view text);

// A colour as the text writes it: "#RRGGBB", or "#XXRRGGBB" with the high
// byte first when it is not zero.
std::string FormatPositionColor(COLORREF color);

// "#RRGGBB" or "#XXRRGGBB", hex digits in any case; none otherwise.
std::optional<COLORREF> ParsePositionColor(std::string_view text);
