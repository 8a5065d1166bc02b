// SPDX-License-Identifier: GPL-3.0-or-later
// What lanscry-list loads, run by run, and what it does when a plugin is
// missing or wrong. Runs inside the smbd fixture that refuses anonymous
// listing, with the fixture's login saved in a private keyring, so that a
// listing without options reaches the saved login's turn. The libraries a
// run loads are the dynamic loader's own account (LD_DEBUG=libs, one file a
// process); only lanscry-list's process is read, not its helper's.
#include "testsupport/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kBound = 60;

// Names (as the loader prints them) that only a plugin may bring.
const char* const kQt = "libQt6Core.so";
const char* const kQtNetwork = "libQt6Network.so";
const char* const kGlib = "libglib-2.0.so";
const char* const kSecret = "libsecret-1.so";
const char* const kSystemd = "libsystemd.so";
const char* const kNetapi = "libnetapi.so";
const char* const kDiscoverPlugin = "lanscry-list-discover.so";
const char* const kSecretsPlugin = "lanscry-list-secrets.so";

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The build's lanscry-list, and the folder its plugins are in.
fs::path Tool()
{
    return fs::path(Env("QM_BIN_DIR")) / "lanscry-list";
}

fs::path PluginDir()
{
    return Tool().parent_path() / LANSCRY_PLUGIN_FROM_BIN;
}

class Scratch {
public:
    Scratch()
    {
        char pattern[] = "/tmp/lanscry-list-plugins-XXXXXX";
        if (mkdtemp(pattern))
            m_dir = pattern;
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    const fs::path& Dir() const { return m_dir; }

private:
    fs::path m_dir;
};

struct RunOutcome {
    ProgramResult result;
    std::vector<std::string> loaded;  // what lanscry-list's own process loaded
};

// Runs `program` with `args`; `files` is a fresh folder for the loader's
// account.
RunOutcome RunCounted(const fs::path& program, const std::vector<std::string>& args,
                      const fs::path& files, std::vector<std::string> env = {})
{
    fs::create_directories(files);
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    env.push_back("LD_DEBUG=libs");
    env.push_back("LD_DEBUG_OUTPUT=" + (files / "libs").string());
    RunOutcome run;
    run.result = RunProgram(argv, StdinMode::Closed, kBound, env);
    const std::string marker = "initialize program: " + program.string();
    for (const fs::directory_entry& file : fs::directory_iterator(files)) {
        std::ifstream in(file.path());
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find(marker) == std::string::npos)
            continue;
        std::istringstream lines(text.str());
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find("calling init: ");
            if (at != std::string::npos)
                run.loaded.push_back(line.substr(at + 14));
        }
    }
    return run;
}

bool Loaded(const RunOutcome& run, const std::string& name)
{
    for (const std::string& path : run.loaded)
        if (path.find(name) != std::string::npos)
            return true;
    return false;
}

std::string LoadedText(const RunOutcome& run)
{
    std::string text;
    for (const std::string& path : run.loaded)
        text += "  " + path + "\n";
    return text;
}

// An -A file with the fixture's login.
std::string AuthFile(const fs::path& dir)
{
    const fs::path path = dir / "auth";
    std::ofstream(path) << "username = " << Env("LANSCRY_USER")
                        << "\npassword = " << Env("LANSCRY_PASSWORD") << "\ndomain = WORKGROUP\n";
    chmod(path.c_str(), 0600);
    return path.string();
}

// No Avahi daemon is asked: the system bus is one that is not there.
const std::vector<std::string> kNoSystemBus{"DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent"};

struct LoadCase {
    const char* name;
    std::vector<std::string> args;  // "AUTH" stands for the -A file
    std::set<std::string> loads;    // among the names above
    int exitCode;                   // -1: not checked
    const char* out;                // in standard output, or ""
};

const std::vector<LoadCase> kLoadCases = {
    {"version", {"--version"}, {}, 0, "lanscry-list 1.1"},
    {"help", {"--help"}, {}, 0, "Usage: lanscry-list"},
    {"usage error", {"--no-such-option"}, {}, 2, ""},
    {"discover help", {"--discover", "--help"}, {}, 0, "Usage: lanscry-list"},
    {"anonymous, refused", {"-N", "127.0.0.1"}, {}, 3, ""},
    {"login file", {"-A", "AUTH", "127.0.0.1"}, {}, 0, "private"},
    {"saved login", {"127.0.0.1"}, {kGlib, kSecret, kSecretsPlugin}, 0, "private"},
    {"discover",
     {"--discover", "--timeout", "1"},
     {kQt, kQtNetwork, kSystemd, kGlib, kDiscoverPlugin},
     -1,
     ""},
};

TEST(ListPluginLoading, EachRunLoadsOnlyWhatItNeeds)
{
    Scratch scratch;
    ASSERT_FALSE(scratch.Dir().empty());
    const std::string auth = AuthFile(scratch.Dir());
    const char* const kWatched[] = {kQt,      kQtNetwork,      kGlib,          kSecret,
                                    kSystemd, kDiscoverPlugin, kSecretsPlugin, kNetapi};
    int index = 0;
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        for (std::string& arg : args)
            if (arg == "AUTH")
                arg = auth;
        const RunOutcome run =
            RunCounted(Tool(), args, scratch.Dir() / std::to_string(index++), kNoSystemBus);
        ASSERT_FALSE(run.result.timedOut);
        ASSERT_FALSE(run.loaded.empty()) << "the loader's account was not found";
        if (c.exitCode >= 0) {
            EXPECT_EQ(run.result.exitCode, c.exitCode) << run.result.err;
        }
        EXPECT_NE(run.result.out.find(c.out), std::string::npos) << run.result.out;
        for (const char* name : kWatched)
            EXPECT_EQ(Loaded(run, name), c.loads.count(name) == 1) << name << " in:\n"
                                                                   << LoadedText(run);
        EXPECT_EQ(run.result.err.find("cannot run"), std::string::npos) << run.result.err;
        EXPECT_EQ(run.result.err.find("cannot be read"), std::string::npos) << run.result.err;
    }
}

// A tree of its own: a copy of lanscry-list, the build's helper, and the
// plugins that `plugins` names, each a copy of the build's plugin `from`.
struct PluginSetup {
    const char* name;
    std::vector<std::pair<std::string, std::string>> plugins;  // {installed as, copy of}
    std::string garbage;                                       // a plugin file that is no library
};

fs::path MakeTree(const fs::path& root, const PluginSetup& setup)
{
    const fs::path bin = root / "bin";
    const fs::path plugins = bin / LANSCRY_PLUGIN_FROM_BIN;
    const fs::path helperDir = root / "libexec" / "lanscry";
    fs::create_directories(bin);
    fs::create_directories(plugins);
    fs::create_directories(helperDir);
    fs::copy_file(Tool(), bin / "lanscry-list");
    fs::create_symlink(Tool().parent_path() / ".." / "libexec" / "lanscry" / "lanscry-enumerate",
                       helperDir / "lanscry-enumerate");
    for (const auto& [as, from] : setup.plugins)
        fs::copy_file(PluginDir() / from, plugins / as);
    if (!setup.garbage.empty())
        std::ofstream(plugins / setup.garbage) << "not a shared library\n";
    return bin / "lanscry-list";
}

struct MissingCase {
    PluginSetup setup;
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // in standard error, after the tree's plugin folder is put for "DIR"
    const char* out;  // in standard output, or ""
};

const std::vector<MissingCase> kMissingCases = {
    {{"no discovery plugin", {{kSecretsPlugin, kSecretsPlugin}}, ""},
     {"--discover", "--timeout", "1"},
     1,
     "lanscry-list: --discover cannot run: DIR/lanscry-list-discover.so: cannot open shared "
     "object file",
     ""},
    {{"discovery plugin of another version", {{kDiscoverPlugin, kSecretsPlugin}}, ""},
     {"--discover", "--shares", "--timeout", "1"},
     1,
     "lanscry-list: --discover cannot run: DIR/lanscry-list-discover.so: it has no "
     "lanscry_list_discover_round_v1",
     ""},
    {{"discovery plugin that is no library", {}, kDiscoverPlugin},
     {"--discover", "--timeout", "1"},
     1,
     "lanscry-list: --discover cannot run: DIR/lanscry-list-discover.so: ",
     ""},
    {{"no saved-login plugin", {{kDiscoverPlugin, kDiscoverPlugin}}, ""},
     {"127.0.0.1"},
     3,
     "lanscry-list: saved logins cannot be read: DIR/lanscry-list-secrets.so: cannot open shared "
     "object file",
     ""},
    {{"saved-login plugin of another version", {{kSecretsPlugin, kDiscoverPlugin}}, ""},
     {"127.0.0.1", "127.0.0.1"},
     3,
     "lanscry-list: saved logins cannot be read: DIR/lanscry-list-secrets.so: it has no "
     "lanscry_list_saved_login_v1",
     ""},
    {{"both plugins, copied",
      {{kSecretsPlugin, kSecretsPlugin}, {kDiscoverPlugin, kDiscoverPlugin}},
      ""},
     {"127.0.0.1"},
     0,
     "",
     "private"},
};

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(ListPluginLoading, MissingOrWrongPluginIsReportedNotACrash)
{
    int index = 0;
    for (const MissingCase& c : kMissingCases) {
        SCOPED_TRACE(c.setup.name);
        Scratch scratch;
        ASSERT_FALSE(scratch.Dir().empty());
        const fs::path program = MakeTree(scratch.Dir() / "tree", c.setup);
        const RunOutcome run =
            RunCounted(program, c.args, scratch.Dir() / std::to_string(index++), kNoSystemBus);
        ASSERT_FALSE(run.result.timedOut);
        EXPECT_EQ(run.result.exitCode, c.exitCode) << run.result.err;
        std::string err = c.err;
        const std::string dir = (program.parent_path() / LANSCRY_PLUGIN_FROM_BIN).string();
        if (const std::size_t at = err.find("DIR"); at != std::string::npos)
            err.replace(at, 3, dir);
        if (err.empty()) {
            EXPECT_EQ(run.result.err.find("lanscry-list: "), std::string::npos) << run.result.err;
        } else {
            EXPECT_EQ(run.result.err.rfind(err, 0), 0u) << run.result.err;
            // One line however many machines reach the saved login's turn.
            EXPECT_EQ(Count(run.result.err, "cannot be read"),
                      err.find("cannot be read") != std::string::npos ? 1u : 0u)
                << run.result.err;
        }
        EXPECT_NE(run.result.out.find(c.out), std::string::npos) << run.result.out;
    }
}

}  // namespace
