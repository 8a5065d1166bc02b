// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SpotRecord.h"

#include <bit>

namespace {

void Put64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = (std::uint8_t)(v >> (8 * i));
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (std::uint8_t)(v >> (8 * i));
}

std::uint64_t Get64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= (std::uint64_t)p[i] << (8 * i);
    return v;
}

std::uint32_t Get32(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= (std::uint32_t)p[i] << (8 * i);
    return v;
}

}  // namespace

SpotBytes EncodeSpotRecord(const SpotRecord& record)
{
    SpotBytes b{};
    Put64(&b[0], std::bit_cast<std::uint64_t>(record.scale));
    Put64(&b[8], std::bit_cast<std::uint64_t>(record.centerX));
    Put64(&b[16], std::bit_cast<std::uint64_t>(record.centerY));
    Put32(&b[24], record.inColor);
    Put32(&b[28], record.outColor);
    Put32(&b[32], (std::uint32_t)record.maxIter);
    return b;
}

SpotRecord DecodeSpotRecord(const SpotBytes& bytes)
{
    SpotRecord r;
    r.scale = std::bit_cast<double>(Get64(&bytes[0]));
    r.centerX = std::bit_cast<double>(Get64(&bytes[8]));
    r.centerY = std::bit_cast<double>(Get64(&bytes[16]));
    r.inColor = Get32(&bytes[24]);
    r.outColor = Get32(&bytes[28]);
    r.maxIter = (std::int32_t)Get32(&bytes[32]);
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
    UpdateColorSteps(state);
}
