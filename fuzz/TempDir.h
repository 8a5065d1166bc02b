// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private folder for the files a fuzz target writes, on a memory file
// system where there is one (the writers flush to the disk), removed at exit.

#include <filesystem>

// Made once per process; aborts when no folder can be made.
const std::filesystem::path& FuzzTempDir();
