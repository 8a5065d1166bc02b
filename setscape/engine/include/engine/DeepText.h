// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Deep positions as text. A deep text is a version-1 position text (see
// PositionText.h) whose numbers carry every digit:
//
//   setscape-position=1
//   center-re=-1.74995768370609350360221450607069970727110579726252077930242
//   center-im=0.00000000000000000000000000000000000000000000000000000000001
//   half-width=1.0000000000000001e-100
//   iterations=100000
//   in-color=#400040
//   out-color=#C0C0C0
//
// The centre is written as the exact decimal of its binary value (every
// such value has a finite one), without an exponent; the half-width as the
// shortest decimal that reads back to the same 53 bits, with an exponent
// below 1e-5 or from 1e17 on; iterations as a 64-bit whole number. A
// reader working in doubles takes the same text and draws the same region
// (rounded to doubles), or refuses what no double holds: a half-width
// below the smallest double, a limit beyond 32 bits. Reading a deep text
// here takes the centre at DeepCenterBits of its half-width, or more
// where its digits are an exact binary value of more bits, so a text
// written here reads back to the same bits and is written again
// character for character.

#include "engine/Colorref.h"
#include "engine/DeepPosition.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The largest deep limit (the renderer's), and the limit the exact
// mode's Options allow.
inline constexpr std::int64_t kDeepTextMaxIterations = 10000000;
inline constexpr std::int32_t kOptionsMaxIterations = 32767;

// A deep position with its limit and colours.
struct DeepSpot {
    DeepPosition view = FullDeepPosition();
    std::int64_t maxIter = 200;
    COLORREF inColor = 0x00400040;
    COLORREF outColor = 0x00C0C0C0;
};

bool SameDeepSpot(const DeepSpot& a, const DeepSpot& b);

// The exact decimal of a finite value: "-0.0625", "3", "0"; "-0" for
// negative zero.
std::string FormatDeepDecimal(const BigFloat& value);
// The shortest decimal that reads back to the same value at its precision.
std::string FormatDeepScale(const BigFloat& scale);

struct DeepNumberResult {
    std::optional<BigFloat> value;  // none when refused
    std::string error;              // then why, naming `key`
};

// A half-width for Deep Zoom: a decimal above 0 within the deep range,
// rounded to 53 bits.
DeepNumberResult ParseDeepScale(std::string_view key, std::string_view text);
// A centre part for a view of half-width `scale` and half picture size
// `halfSize`: a decimal of magnitude at most 2^64, rounded to the bits
// described above.
DeepNumberResult ParseDeepCenter(std::string_view key, std::string_view text, const BigFloat& scale,
                                 std::int32_t halfSize);
// A deep limit: a whole number from -2147483648 to kDeepTextMaxIterations.
std::optional<std::int64_t> ParseDeepIterations(std::string_view text);

std::string FormatDeepPositionText(const DeepSpot& spot);

struct DeepTextResult {
    std::optional<DeepSpot> spot;  // none when refused
    std::string error;             // then why, "line 3: ..." where a line is to blame
};

// Reads a position text, deep or not, for a picture of half size
// `halfSize`. The same lines and messages as ParsePositionText, except
// that the numbers must be finite and within Deep Zoom's ranges.
DeepTextResult ParseDeepPositionText(std::string_view text, std::int32_t halfSize);
