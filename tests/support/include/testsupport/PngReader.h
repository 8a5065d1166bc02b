// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An independent reader of the PNG files under test, on zlib's inflate
// alone (no libpng, no Qt): it checks the signature, every chunk's CRC and
// order, takes IHDR, pHYs and the IDAT stream, undoes the five row filters
// and hands out the pixels as COLORREFs, top row first. Only what the
// writer under test may produce is accepted: 8-bit RGB (colour type 2)
// without PLTE, or 8-bit indexed colour (type 3) with one PLTE of 1 to 256
// entries before the image data and every index within it; compression,
// filter and interlace methods 0; no tRNS.

#include "engine/Colorref.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

struct PngInfo {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colorType = 0, compression = 0, filter = 0, interlace = 0;
    bool hasPhys = false;
    std::uint32_t physX = 0, physY = 0;
    int physUnit = 0;                 // 1: metre
    std::vector<COLORREF> palette;    // PLTE's entries
    std::vector<std::string> chunks;  // chunk types in file order
    std::set<int> filterTypes;        // row filter types met
    std::string problem;              // empty when the file is sound
};

// Calls `row` with each row's `width` pixels in turn, top row first, and
// stops at the first problem. Holds the compressed data and two rows.
PngInfo
ReadPngRows(const std::vector<std::uint8_t>& file,
            const std::function<void(std::uint32_t y, const std::vector<COLORREF>& pixels)>& row);

struct PngImage {
    PngInfo info;
    std::vector<COLORREF> pixels;  // top row first
};

PngImage ReadPng(const std::vector<std::uint8_t>& file);
