// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SpotRecord.h"

#include "engine/LittleEndian.h"

#include <bit>

// Moves a spot between the render state, a record and its little-endian bytes: three doubles at
// offsets 0, 8 and 16, then two colours and the iteration limit at 24, 28 and 32. Encoding and
// decoding must agree on these offsets.
SpotBytes EncodeSpotRecord(const SpotRecord& record)
{
    SpotBytes b{};
    // The double's bits are stored unchanged, so decoding gives back exactly the same value, with
    // no rounding through text.
    PutLe64(&b[0], std::bit_cast<std::uint64_t>(record.scale));
    PutLe64(&b[8], std::bit_cast<std::uint64_t>(record.centerX));
    PutLe64(&b[16], std::bit_cast<std::uint64_t>(record.centerY));
    PutLe32(&b[24], record.inColor);
    PutLe32(&b[28], record.outColor);
    PutLe32(&b[32], (std::uint32_t)record.maxIter);
    return b;
}

SpotRecord DecodeSpotRecord(const SpotBytes& bytes)
{
    SpotRecord r;
    r.scale = std::bit_cast<double>(GetLe64(&bytes[0]));
    r.centerX = std::bit_cast<double>(GetLe64(&bytes[8]));
    r.centerY = std::bit_cast<double>(GetLe64(&bytes[16]));
    r.inColor = GetLe32(&bytes[24]);
    r.outColor = GetLe32(&bytes[28]);
    r.maxIter = (std::int32_t)GetLe32(&bytes[32]);
    return r;
}

SpotRecord SpotRecordFrom(const RenderState& state)
{
    return {state.m_scale,   state.m_centerX,  state.m_centerY,
            state.m_inColor, state.m_outColor, state.m_maxIter};
}

void ApplySpotRecord(RenderState& state, const SpotRecord& record)
{
    state.m_scale = record.scale;
    state.m_centerX = record.centerX;
    state.m_centerY = record.centerY;
    state.m_inColor = record.inColor;
    state.m_outColor = record.outColor;
    state.m_maxIter = record.maxIter;
    // Comes last because the steps are computed from the colours and limit just set.
    UpdateColorSteps(state);
}
