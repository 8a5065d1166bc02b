// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store through real files: each case writes a settings file
// into a private config folder and reads it back in a fresh process.
#include "testsupport/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each case gets its own config folder under home, named after the test. WriteFile puts raw text
// where the settings file belongs, Probe starts settings_probe on that folder and returns its
// output, and ReadFile shows the bytes a write left behind. As each Probe is a new process, a
// value can pass from one call to the next only through the file.
class SettingsStore : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        home = fs::path(std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "/tmp") /
               "settings-store" / info->name();
        // Clears what an earlier run left behind, then makes the folder, because an ofstream
        // creates a file but not its missing parent folders.
        fs::remove_all(home);
        fs::create_directories(home / "Quillmoor");
    }

    fs::path File() const { return home / "Quillmoor" / "Setscape.conf"; }

    void WriteFile(const std::string& text) const
    {
        // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
        // closed before a probe can start. Opening it this way also truncates, so each call
        // replaces the whole file.
        std::ofstream(File(), std::ios::binary) << text;
    }

    std::string ReadFile() const
    {
        std::ifstream in(File(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs the probe with this case's config folder; returns what it printed.
    std::string Probe(const std::string& args = "") const
    {
        // The assignment in front of the command changes the variable for the probe alone. The
        // paths are quoted for the shell, while args is left bare so that the shell splits it into
        // words. QM_TEST_BIN_DIR has to be set, as a std::string cannot be built from null.
        const std::string cmd = "XDG_CONFIG_HOME='" + home.string() + "' '" +
                                std::string(std::getenv("QM_TEST_BIN_DIR")) + "/settings_probe' " +
                                args;
        const ShellOutput r = RunShellCommand(cmd);
        EXPECT_EQ(r.status, 0) << cmd;
        return r.out;
    }

    fs::path home;
};

// What the probe prints for defaults: the six settings as signed decimals, so 0x00400040 shows as
// 4194368, then half the window size, and the window size again.
constexpr const char* kDefaults = "4194368 12632256 1 3 200 400 200 400\n";

TEST_F(SettingsStore, EmptyStoreGivesTheDefaults)
{
    fs::remove(File());
    EXPECT_EQ(Probe(), kDefaults);
}

TEST_F(SettingsStore, WindowSizeClampAndHalfSize)
{
    const std::pair<const char*, const char*> cases[] = {{"100", "128 64"},
                                                         {"5000", "1024 512"},
                                                         {"-5", "128 64"},
                                                         {"129", "129 64"},
                                                         {"4294967295", "128 64"}};
    for (auto [stored, expected] : cases) {
        WriteFile(std::string("[General]\nWindow%20Size=") + stored + "\n");
        const std::string out = Probe();
        // The added space closes the second number, so "128 64" cannot match the beginning of "128
        // 640". For 129 the half is 64, as the division drops the remainder.
        EXPECT_NE(out.find(std::string(expected) + " "), std::string::npos)
            << stored << ": " << out;
    }
}

TEST_F(SettingsStore, ValuesAreTakenAsStoredZeroAndNegativeIncluded)
{
    WriteFile("[General]\nIn%20Color=2131899478\nOut%20Color=11259375\nForce%2024-bit=0\n"
              "Zoom%20Rate=-1\nMax%20Iterations=4294967295\nWindow%20Size=1024\n");
    EXPECT_EQ(Probe(), "2131899478 11259375 0 -1 -1 1024 512 1024\n");
    // This replaces the first file entirely, so the four settings it does not name go back to
    // their defaults. Zero and -7 are kept, as only the window size is clamped.
    WriteFile("[General]\nZoom%20Rate=0\nMax%20Iterations=-7\n");
    EXPECT_EQ(Probe(), "4194368 12632256 1 0 -7 400 200 400\n");
}

TEST_F(SettingsStore, UnreadableValuesTakeTheirDefaults)
{
    // Each line fails in its own way: a word, one above the largest unsigned value, nothing at
    // all, one below the smallest signed value, a fraction, and a list made by the comma.
    WriteFile("[General]\nIn%20Color=green\nOut%20Color=4294967296\nForce%2024-bit=\n"
              "Zoom%20Rate=-2147483649\nMax%20Iterations=1.5\nWindow%20Size=1, 2\n");
    EXPECT_EQ(Probe(), kDefaults);
}

TEST_F(SettingsStore, GarbledFileNeverStopsTheProgram)
{
    std::string junk;
    // Since 251 is prime and does not divide 7919, the bytes run through all the values 1 to 251
    // before repeating, starting 1, 139. Line breaks, brackets and equals signs therefore turn up,
    // but no zero byte.
    for (int i = 0; i < 4096; ++i)
        junk += (char)((i * 7919) % 251 + 1);
    WriteFile(junk);
    EXPECT_EQ(Probe(), kDefaults);
    WriteFile("[General\n=\n\\\n[[[\nMax%20Iterations=\"77\nWindow Size=300\n");
    const std::string out = Probe();
    // The values are left open for this text; the probe only has to exit with 0, which Probe
    // checks, and print something.
    EXPECT_FALSE(out.empty());
}

TEST_F(SettingsStore, WriteStoresSixUnsignedPatternsInOrder)
{
    Probe("--write 0x7F123456 0x00ABCDEF 0 50 -1 1024");
    const std::string text = ReadFile();
    const char* keys[] = {
        "In%20Color=2131899478", "Out%20Color=11259375",        "Force%2024-bit=0",
        "Zoom%20Rate=50",        "Max%20Iterations=4294967295", "Window%20Size=1024"};
    for (const char* k : keys)
        EXPECT_NE(text.find(k), std::string::npos) << k << " in\n" << text;
    // The -1 given for Max Iterations is stored as 4294967295 and comes back as -1, so the
    // unsigned text loses nothing.
    EXPECT_EQ(Probe(), "2131899478 11259375 0 50 -1 1024 512 1024\n");
}

// "Coloring" beside the six: a mode's name, anything else Linear.
TEST_F(SettingsStore, ColoringIsReadByNameAndAnythingElseIsLinear)
{
    // A null text stands for a file without the Coloring line, unlike "", which writes the key
    // with no value. Names match by exact case, and quotes belong to the file's syntax, so a
    // quoted smooth still counts.
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "linear"},     {"linear", "linear"},      {"smooth", "smooth"},
        {"fire", "fire"},        {"ocean", "ocean"},        {"rainbow", "rainbow"},
        {"inout", "inout"},      {"Smooth", "linear"},      {"", "linear"},
        {"1", "linear"},         {"fire, ocean", "linear"}, {"%E9t%E9", "linear"},
        {"\"smooth\"", "smooth"}};
    for (auto [stored, expected] : cases) {
        WriteFile(stored ? std::string("[General]\nColoring=") + stored + "\n" : "[General]\n");
        EXPECT_EQ(Probe("--coloring"), std::string(expected) + " " + expected + "\n")
            << (stored ? stored : "(missing)");
        // The six are read as before, whatever Coloring holds.
        EXPECT_EQ(Probe(), kDefaults) << (stored ? stored : "(missing)");
    }
}

// Choosing a mode writes Coloring alone; Options' write of the six leaves it.
TEST_F(SettingsStore, ColoringAndTheSixAreWrittenApart)
{
    fs::remove(File());
    Probe("--write-coloring rainbow");
    // The whole file is compared, so a default for one of the six written along with the mode
    // would fail here.
    EXPECT_EQ(ReadFile(), "[General]\nColoring=rainbow\n");
    EXPECT_EQ(Probe("--coloring"), "rainbow rainbow\n");
    EXPECT_EQ(Probe(), kDefaults);

    Probe("--write 0x7F123456 0x00ABCDEF 0 50 -1 1024");
    EXPECT_EQ(Probe("--coloring"), "rainbow rainbow\n");
    const std::string six = ReadFile();
    EXPECT_NE(six.find("Coloring=rainbow\n"), std::string::npos) << six;

    Probe("--write-coloring smooth");
    std::string text = ReadFile();
    const auto at = text.find("Coloring=smooth\n");
    // Has to stop the test: replace throws when given npos as its position.
    ASSERT_NE(at, std::string::npos) << text;
    // Everything but the Coloring line is as the write of the six left it.
    text.replace(at, std::string("Coloring=smooth\n").size(), "Coloring=rainbow\n");
    EXPECT_EQ(text, six);
    EXPECT_EQ(Probe(), "2131899478 11259375 0 50 -1 1024 512 1024\n");
}

}  // namespace
