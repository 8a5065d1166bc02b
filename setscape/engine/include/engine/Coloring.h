// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colouring modes: how a pixel's escape count, and for Smooth where its
// orbit went past the bail-out, becomes a colour. Linear is the ramp of
// EscapeTime.h; the others run through cyclic palettes so that a high
// iteration limit keeps its structure. Every colour here is a function of
// IEEE basic operations (+ - * / and conversions) and of PortableLog2, so
// it is the same on every machine; the build forbids contraction.
// docs/renderer.md defines each mode to the bit.

#include "engine/Colorref.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

enum class ColoringMode : std::int32_t {
    Linear,   // the straight ramp from Out to In over the whole limit (ShadeForCount)
    Smooth,   // the continuous escape value through the Ocean palette, log scale
    Fire,     // the count through the Fire palette, log scale
    Ocean,    // the count through the Ocean palette, log scale
    Rainbow,  // the count through the Rainbow palette, linear scale
    InOut,    // the count through a palette made from Out and In, log scale
};

// Every mode with its name, in menu order. The name is what
// setscape-render's --coloring takes and what the settings store keeps.
struct ColoringInfo {
    ColoringMode mode;
    std::string_view name;
};
inline constexpr std::array<ColoringInfo, 6> kColorings{{
    {ColoringMode::Linear, "linear"},
    {ColoringMode::Smooth, "smooth"},
    {ColoringMode::Fire, "fire"},
    {ColoringMode::Ocean, "ocean"},
    {ColoringMode::Rainbow, "rainbow"},
    {ColoringMode::InOut, "inout"},
}};

std::string_view ColoringName(ColoringMode mode);
// The mode of an exact name of kColorings; nullopt for anything else.
std::optional<ColoringMode> ColoringFromName(std::string_view name);

// True for every mode whose colour is a function of the count alone (all
// but Smooth): such a mode's colours are a table over the counts.
bool ColorsByCountOnly(ColoringMode mode);

// Iterations of the cyclic palettes' scales: the linear scale repeats every
// kLinearPeriod iterations, the log scale runs one cycle from count 0 to
// kLogPeriod and one more at each doubling of count + kLogPeriod.
inline constexpr double kLinearPeriod = 256.0;
inline constexpr double kLogPeriod = 16.0;

// log2(x) from frexp and a fixed odd polynomial in (f - 1) / (f + 1), the
// same bits on every machine. For finite x > 0, including subnormals,
// |PortableLog2(x) - log2(x)| <= 2^-51 * max(1, |log2(x)|). 0 gives -inf,
// +inf gives +inf, a negative x or NaN gives NaN.
double PortableLog2(double x);

// Extra iterations Smooth makes past the bail-out.
inline constexpr int kSmoothExtraIterations = 4;

// The continuous escape value of a pixel c = (cr, ci) whose orbit first
// failed the test |z|^2 < 4 at count k with z = (zr, zi): from there up to
// kSmoothExtraIterations more iterations with the engine's operations,
// stopping before one whose |z|^2 is not finite, to count n and |z|^2 = m;
// then (n + 2) - PortableLog2(max(PortableLog2(m), 1)). A z whose |z|^2 is
// not finite (or NaN) gives k. Equal to its value computed exactly from
// the same n and m within 2^-49 * max(1, |value|).
double SmoothEscapeValue(std::int64_t k, double zr, double zi, double cr, double ci);

// SmoothEscapeValue for a renderer that holds z_{k+1} = (zr1, zi1), the
// update of the escape z computed with the engine's operations, instead of
// z_k: the same value, bit for bit, whenever |z_{k+1}|^2 is finite or k is
// 1 (z_1 is c). Otherwise nullopt, and the value needs z_k.
std::optional<double> SmoothEscapeValueAfter(std::int64_t k, double zr1, double zi1, double cr,
                                             double ci);

// The colour of a pixel with count k at iteration limit `limit` (any
// non-negative 64-bit limit) in `mode`. k >= limit (the pixel never
// escaped) is In's three bytes in every mode but Linear, which keeps its
// ramp. `smoothValue` (SmoothEscapeValue) is read by Smooth only, for k <
// limit. Bits 24..31 of the result are zero.
COLORREF ColorOfPixel(ColoringMode mode, std::int64_t k, std::int64_t limit, double smoothValue,
                      COLORREF inColor, COLORREF outColor);
// ColorOfPixel of a mode of ColorsByCountOnly (Smooth reads k as its value).
COLORREF ColorOfCount(ColoringMode mode, std::int64_t k, std::int64_t limit, COLORREF inColor,
                      COLORREF outColor);
// ColorOfCount of every count 0..max(limit, 0), in order.
std::vector<COLORREF> CountColorTable(ColoringMode mode, std::int32_t limit, COLORREF inColor,
                                      COLORREF outColor);

// The count and z where an orbit first fails the test |z|^2 < 4, with the
// operations of EscapeCount; k = limit and z the last value when it never
// fails within the limit.
struct EscapeState {
    std::int64_t k = 0;
    double zr = 0.0;
    double zi = 0.0;
};
EscapeState EscapeOrbit(double cr, double ci, std::int64_t limit);
