// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests of setscape-render start from: a case folder with an empty
// settings folder (config) and a spot file (a.spt) whose state the literal
// grid renders for the expected pixels.

#include "TestFiles.h"
#include "engine/Grid.h"
#include "engine/SpotRecord.h"
#include "output/SpotFile.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

inline std::string RenderToolPath()
{
    return std::string(std::getenv("QM_BIN_DIR")) + "/setscape-render";
}

// The literal grid of `st` drawn at `size` pixels, top row first.
inline std::vector<COLORREF> LiteralGrid(RenderState st, std::int32_t size)
{
    st.m_size = size;
    st.m_halfSize = size / 2;
    const GridRequest r = GridRequestFrom(st);
    std::vector<std::uint32_t> px((std::size_t)size * size);
    RenderGridLiteral(r, WholeGrid(r, px.data()));
    return px;
}

// The peak resident size in KiB that /usr/bin/time -v wrote to `err`, or -1
// when it wrote none.
inline long PeakResidentKiB(const std::string& err)
{
    std::smatch m;
    if (!std::regex_search(err, m, std::regex(R"(Maximum resident set size \(kbytes\): (\d+))")))
        return -1;
    return std::stol(m[1]);
}

class RenderToolTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::create_directories(Config());
        m_spot = {0.75, -0.6, 0.3, 0x7F123456, 0x00ABCDEF, 40};
        WriteSpotFile(Path("a.spt"), m_spot);
    }
    std::string Config() const { return Path("config").string(); }
    RenderState SpotState() const
    {
        RenderState st;
        ApplySpotRecord(st, m_spot);
        return st;
    }

    SpotRecord m_spot;
};
