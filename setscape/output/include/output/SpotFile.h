// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Spot files on disk: one 40-byte SpotRecord, nothing else.

#include "engine/SpotRecord.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

// The message for a file of fewer than 40 bytes, with the caption "Setscape".
inline constexpr const char* kInvalidSpotFileText =
    "The file does not appear to be a valid Spot file.";

// The record held by the file's first 40 bytes, or nullopt when the file is
// shorter (nothing of the caller's state should change then). A file that
// cannot be opened or read throws FileError.
std::optional<SpotRecord> ReadSpotFile(const std::filesystem::path& path);

// Writes the record as the file's whole content, replacing it atomically.
// Throws FileError; on failure an existing file keeps its old content.
void WriteSpotFile(const std::filesystem::path& path, const SpotRecord& record);

// Text spots: a position text (PositionText.h, DeepText.h) as a file's
// whole content, under the extension .spx in any case. The format follows
// from the name, never from the content.
bool IsTextSpotPath(const std::filesystem::path& path);

// The longest text spot read.
inline constexpr std::size_t kTextSpotMaxBytes = 1 << 20;

// The file's text, or nullopt when it is longer than kTextSpotMaxBytes.
// Throws FileError as ReadSpotFile does.
std::optional<std::string> ReadTextSpotFile(const std::filesystem::path& path);

// Writes `text` as the file's whole content, as WriteSpotFile does.
void WriteTextSpotFile(const std::filesystem::path& path, const std::string& text);
