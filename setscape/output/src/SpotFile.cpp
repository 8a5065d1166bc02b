// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/SpotFile.h"

#include "common/Ascii.h"
#include "output/AtomicFile.h"

#include <algorithm>

std::optional<SpotRecord> ReadSpotFile(const std::filesystem::path& path)
{
    const std::vector<std::uint8_t> bytes = ReadFilePrefix(path, kSpotRecordSize);
    // A short file is refused, while bytes beyond the record are not looked at.
    if (bytes.size() < kSpotRecordSize)
        return std::nullopt;
    SpotBytes record;
    std::copy_n(bytes.begin(), kSpotRecordSize, record.begin());
    return DecodeSpotRecord(record);
}

void WriteSpotFile(const std::filesystem::path& path, const SpotRecord& record)
{
    const SpotBytes bytes = EncodeSpotRecord(record);
    WriteFileAtomically(path, bytes.data(), bytes.size());
}

bool IsTextSpotPath(const std::filesystem::path& path)
{
    // Only the last path component is tested, so a directory with this ending does not count.
    const std::string name = path.filename().string();
    return EndsWithFold(name, ".spx");
}

std::optional<std::string> ReadTextSpotFile(const std::filesystem::path& path)
{
    // Asking for one byte above the limit tells a file of exactly the limit, which is accepted,
    // from a longer one.
    const std::vector<std::uint8_t> bytes = ReadFilePrefix(path, kTextSpotMaxBytes + 1);
    if (bytes.size() > kTextSpotMaxBytes)
        return std::nullopt;
    // The bytes are taken unchanged, and an empty file gives an empty string, not nullopt.
    return std::string(bytes.begin(), bytes.end());
}

void WriteTextSpotFile(const std::filesystem::path& path, const std::string& text)
{
    WriteFileAtomically(path, text.data(), text.size());
}
