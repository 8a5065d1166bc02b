// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// setscape-render's command line: the options, the files, the format of the
// output, and the state to draw from the stored settings, the region and
// the values that override it.

#include "engine/Coloring.h"
#include "engine/Colorref.h"
#include "engine/DeepText.h"
#include "engine/RenderState.h"
#include "engine/SpotRecord.h"

#include <cstdint>
#include <optional>
#include <string>

enum class PictureFormat { Bmp, Png };

struct RenderOptions {
    std::optional<std::int32_t> size;
    // --width and --height, given together and never with --size: a
    // rectangle in place of the square.
    std::optional<std::int32_t> width, height;
    std::uint16_t bits = 24;
    bool bitsGiven = false;
    bool quiet = false;
    std::optional<PictureFormat> formatGiven;   // --format
    PictureFormat format = PictureFormat::Bmp;  // what OUT gets
    // The region, from at most one of these.
    std::string spot;                // a spot file
    std::optional<SpotRecord> view;  // --view TEXT
    std::string viewFile;            // --view @FILE; "-" is the standard input
    std::optional<double> centerRe, centerIm, halfWidth;
    // Values that replace the region's or the stored ones.
    std::optional<std::int32_t> iterations;
    std::optional<COLORREF> inColor, outColor;
    std::optional<ColoringMode> coloring;  // --coloring; else the stored one
    // --deep: Deep Zoom's positions and renderer. The texts of --view,
    // --center, --half-width and --iterations are kept as given and read
    // once the whole command line is known, by the rules of the mode.
    bool deep = false;
    std::optional<std::string> viewText, centerText, halfWidthText, iterationsText;
    std::optional<std::int64_t> deepIterations;  // --iterations with --deep
    std::string out;                             // OUT as given
    std::string target;                          // the file written: OUT, or /dev/stdout for "-"
};

// A command line that cannot be followed (exit status 2).
struct UsageError {
    std::string text;
};

// What the command line asks for besides a picture.
enum class Request { Render, Help, Version };

// The options of a render; nullopt when --help or --version was asked for
// (`request` says which). Throws UsageError.
std::optional<RenderOptions> ParseArguments(int argc, char* argv[], Request& request);

// The stored settings, then the region of the spot file, the view text or
// --center and --half-width, then --iterations, --in-color, --out-color and
// --coloring,
// with the colour steps updated. Throws std::runtime_error (a FileError
// among them) for a spot or view file that cannot be read or used.
RenderState StateToDraw(const RenderOptions& options);

// The spot of a --deep render: the stored settings, the region of the
// spot file (a text spot, or a 40-byte spot's doubles), the view text or
// --center and --half-width read as exact decimals for a picture of the
// size drawn, then --iterations, --in-color and --out-color. `mode` and
// `size` get the colouring mode and the edge. Throws as StateToDraw does.
DeepSpot DeepSpotToDraw(const RenderOptions& options, ColoringMode& mode, std::int32_t& size);

extern const char* const kRenderUsage;
