// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Spot files on disk: one 40-byte SpotRecord, nothing else.

#include "engine/SpotRecord.h"

#include <filesystem>
#include <optional>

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
