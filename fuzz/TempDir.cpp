// SPDX-License-Identifier: GPL-3.0-or-later
#include "TempDir.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Empty until the folder is made; later calls then reuse it.
fs::path g_dir;

void RemoveDir()
{
    // Taking an error code keeps a failed removal from throwing during exit.
    std::error_code ec;
    fs::remove_all(g_dir, ec);
}

}  // namespace

const fs::path& FuzzTempDir()
{
    if (!g_dir.empty())
        return g_dir;
    std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    pattern += "/qm-fuzz-XXXXXX";
    // mkdtemp overwrites the X's in place, so pattern becomes the real path.
    if (!mkdtemp(pattern.data()))
        std::abort();
    g_dir = pattern;
    std::atexit(RemoveDir);
    return g_dir;
}
