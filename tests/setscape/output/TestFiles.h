// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private temporary directory per test, and whole-file helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

inline std::vector<std::uint8_t> FileBytes(const std::filesystem::path& p)
{
    // A file that cannot be opened reads as an empty vector, just like a file of zero bytes.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes)
{
    // Truncation drops longer old contents, and the stream closes on return, so the bytes can be
    // read back at once.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

inline std::vector<std::string> EntriesOf(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so names are sorted to let tests compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

class TempDirTest : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // A parameterised test's names hold slashes ("Examples/Sizes", "x/0"):
        // one folder per test below this process's own.
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        // The process id keeps test processes that run at the same time apart.
        m_root = std::filesystem::temp_directory_path() /
                 ("setscape-output-" + std::to_string(getpid()));
        m_dir = m_root / name;
        // Clears what an earlier run with the same id left; the next call also recreates m_root,
        // which TearDown removes.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    std::filesystem::path Path(const std::string& name) const
    {
        // Joining an empty name would add a trailing separator to the path, so the folder itself
        // is returned.
        return name.empty() ? m_dir : m_dir / name;
    }
    std::vector<std::string> DirectoryEntries() const { return EntriesOf(m_dir); }

    std::filesystem::path m_root;  // this process's folder
    std::filesystem::path m_dir;   // the test's, inside it
};
