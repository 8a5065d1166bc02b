// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: any bytes as a Spot file. Fewer than 40 bytes give no record;
// otherwise the record holds exactly the first 40 bytes' values (padding and
// the rest ignored), saving it and loading it again gives the same bits, and
// the loaded spot renders: the fast grid gives the literal grid's colours.
// The render uses a small picture whose edge comes from the byte after the
// record, and an iteration limit capped at 2048 (the fault tests take the
// extreme limits, with their times).
#include "FuzzTarget.h"
#include "TempDir.h"

#include "engine/Grid.h"
#include "engine/SpotRecord.h"
#include "output/SpotFile.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = FuzzTempDir() / "in.spt";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
    }
    const std::optional<SpotRecord> record = ReadSpotFile(file);
    if (size < kSpotRecordSize) {
        FUZZ_CHECK(!record);
        return 0;
    }
    FUZZ_CHECK(record.has_value());
    const SpotBytes encoded = EncodeSpotRecord(*record);
    FUZZ_CHECK(std::memcmp(encoded.data(), data, 36) == 0);
    FUZZ_CHECK(encoded[36] == 0 && encoded[37] == 0 && encoded[38] == 0 && encoded[39] == 0);

    const std::filesystem::path saved = FuzzTempDir() / "saved.spt";
    WriteSpotFile(saved, *record);
    FUZZ_CHECK(std::filesystem::file_size(saved) == kSpotRecordSize);
    const std::optional<SpotRecord> again = ReadSpotFile(saved);
    FUZZ_CHECK(again && EncodeSpotRecord(*again) == encoded);

    RenderState state;
    state.m_size = size > kSpotRecordSize ? 1 + data[kSpotRecordSize] % 48 : 16;
    state.m_halfSize = state.m_size / 2;
    ApplySpotRecord(state, *record);
    FUZZ_CHECK(EncodeSpotRecord(SpotRecordFrom(state)) == encoded);
    if (state.m_maxIter > 2048)
        state.m_maxIter = 2048;
    const GridRequest request = GridRequestFrom(state);
    const std::size_t n = (std::size_t)state.m_size * (std::size_t)state.m_size;
    std::vector<std::uint32_t> fast(n, 0xDEADBEEF), literal(n, 0xDEADBEEF);
    RenderGrid(request, WholeGrid(request, fast.data()));
    RenderGridLiteral(request, WholeGrid(request, literal.data()));
    FUZZ_CHECK(fast == literal);
    for (std::uint32_t px : fast)
        FUZZ_CHECK((px >> 24) == 0);
    return 0;
}
