// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The position of Deep Zoom: a centre in binary floating point of as many
// bits as the depth needs and a half-width of 53 significant bits whose
// exponent has no double's limits, both held by MPFR, with the navigation
// of clicks, wheel notches and the full view on them.
//
// Precision rule: with E the binary exponent of the half-width s
// (s = m * 2^E, 1/2 <= m < 1) and B the bit length of h = picture size / 2,
// the centre holds DeepCenterBits(s, h) = max(64, 2 - E + B + 32) bits:
// a pixel is s / h wide, about 2^(E - B), the set lies within |c| < 4, so
// 2 - E + B bits tell pixels apart and 32 more keep the centre exact to a
// 2^-32 part of a pixel. Every result is rounded once, to nearest with ties
// to even (MPFR_RNDN).

#include "engine/ViewHistory.h"

#include <mpfr.h>

#include <cstdint>
#include <optional>

// An MPFR number that owns its storage.
class BigFloat {
public:
    explicit BigFloat(mpfr_prec_t bits = 53);
    BigFloat(const BigFloat& other);
    BigFloat& operator=(const BigFloat& other);
    ~BigFloat();

    mpfr_ptr get() { return m_value; }
    mpfr_srcptr get() const { return m_value; }
    mpfr_prec_t Bits() const { return mpfr_get_prec(m_value); }

private:
    mpfr_t m_value;
};

// Bit-for-bit equality: the same precision and the same value.
bool SameBigFloat(const BigFloat& a, const BigFloat& b);

// The half-width of a deep view lies within these powers of two
// (about 1e-9000 and 1.8e19); a half-width outside is refused when read and
// never reached by navigation.
inline constexpr long kDeepMinScaleExponent = -29897;
inline constexpr long kDeepMaxScaleExponent = 64;
// A centre's parts lie within |c| <= 2^64.
inline constexpr long kDeepMaxCenterExponent = 64;
// Significant bits of a deep half-width.
inline constexpr mpfr_prec_t kDeepScaleBits = 53;

// The precision rule above, for half-width `scale` (positive, finite) and
// half a picture `halfSize` (at least 1).
mpfr_prec_t DeepCenterBits(const BigFloat& scale, std::int32_t halfSize);

// A deep position: the centre (centerX, centerY) at DeepCenterBits or
// more, and the half-width `scale` of kDeepScaleBits bits, positive.
struct DeepPosition {
    BigFloat scale{kDeepScaleBits};
    BigFloat centerX{64};
    BigFloat centerY{64};
};

// The full view: centre 0, half-width 2.
DeepPosition FullDeepPosition();

// Whether two positions hold the same bits.
bool SameDeepPosition(const DeepPosition& a, const DeepPosition& b);
inline bool SamePosition(const DeepPosition& a, const DeepPosition& b)
{
    return SameDeepPosition(a, b);
}

// Back and Forward's positions in Deep Zoom.
using DeepHistory = PositionHistory<DeepPosition>;

// The doubles of an exact-mode position, exactly: the centre keeps its
// bits (at DeepCenterBits, never fewer than 53). A position that Deep
// Zoom cannot hold (a non-finite value, a half-width not above 0 or
// outside the range above, a centre part beyond 2^64) gives none.
std::optional<DeepPosition> DeepPositionFromDoubles(double scale, double centerX, double centerY,
                                                    std::int32_t halfSize);

// The nearest doubles of a deep position. A centre part below the smallest
// double becomes zero of its sign; a half-width below the smallest normal
// double becomes that double, 2^-1022 (about 2.2e-308), the deepest view
// the exact mode can show.
struct DoubleView {
    double scale = 2.0;
    double centerX = 0.0;
    double centerY = 0.0;
};
DoubleView DeepPositionToDoubles(const DeepPosition& view);

// What a click or a wheel notch does, in picture pixels (x, y) from the
// top left, with h = halfSize and z = zoomRate:
//
// A button released at (x, y) re-centres on the point drawn there and
// zooms: s' = s / z (left), s' = z * s (right), s' = s (middle), each
// rounded to 53 bits; then
//   cx' = cx + (x - h) * s / h,   cy' = cy - (y - h) * s / h,
// each computed exactly and rounded once to DeepCenterBits(s', h).
//
// A wheel notch keeps the point under (x, y) there: s' as a left (away) or
// right (toward) release gives, then
//   cx' = cx + (x - h) * (s - s') / h,   cy' = cy - (y - h) * (s - s') / h,
// exact and rounded once as above.
//
// When s' would leave the range of half-widths (or z < 1 makes it not
// positive), the half-width stays s; the centre moves as with s' = s.
enum class DeepMove { ZoomIn, ZoomOut, Recentre };
void DeepClick(DeepPosition& view, DeepMove move, std::int32_t x, std::int32_t y,
               std::int32_t halfSize, std::int32_t zoomRate);
void DeepWheelNotch(DeepPosition& view, bool away, std::int32_t x, std::int32_t y,
                    std::int32_t halfSize, std::int32_t zoomRate);
