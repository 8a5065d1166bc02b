// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record of a Spot file: the region shown, the two colours and the
// iteration limit, stored as exactly 40 little-endian bytes:
//   0  double  scale        8  double  centerX     16  double  centerY
//   24 u32     inColor      28 u32     outColor    32  i32     maxIter
//   36 4 bytes padding, written as zero and ignored when read.
// Values are taken as they are: any doubles (NaN bits included) and any
// 32-bit integers.

#include "engine/Colorref.h"
#include "engine/RenderState.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct SpotRecord {
    double scale = 0.0;
    double centerX = 0.0;
    double centerY = 0.0;
    COLORREF inColor = 0;
    COLORREF outColor = 0;
    std::int32_t maxIter = 0;
};

inline constexpr std::size_t kSpotRecordSize = 40;
using SpotBytes = std::array<std::uint8_t, kSpotRecordSize>;

// The 40 bytes of a record, padding zero.
SpotBytes EncodeSpotRecord(const SpotRecord& record);
// The record held by 40 bytes; the padding is not looked at.
SpotRecord DecodeSpotRecord(const SpotBytes& bytes);

// The six values of a state.
SpotRecord SpotRecordFrom(const RenderState& state);
// Sets m_scale, m_centerX, m_centerY, m_inColor, m_outColor and m_maxIter in
// this order, then the colour steps. Nothing else of the state changes (in
// particular m_noPicture, m_size, m_halfSize, m_zoomRate and m_force24).
void ApplySpotRecord(RenderState& state, const SpotRecord& record);
