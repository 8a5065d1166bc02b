// SPDX-License-Identifier: GPL-3.0-or-later
// lanscry-list --version: the version on standard output, status 0, and no
// enumeration (it answers without a server, before or after a machine name).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
    int exitCode = -1;
    std::string out;
};

Result RunList(const std::string& args)
{
    std::string cmd = "'";
    cmd.append(std::getenv("QM_BIN_DIR")).append("/lanscry-list' ").append(args).append(" 2>&1");
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[256];
    while (p && std::fgets(buf, sizeof buf, p))
        r.out += buf;
    const int status = p ? pclose(p) : -1;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(LanscryListVersion, AnswersWithTheVersion)
{
    for (const char* args :
         {"--version", "--version no-such-host.invalid", "no-such-host.invalid --version"}) {
        SCOPED_TRACE(args);
        const Result r = RunList(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "lanscry-list 1.1\n");
    }
    const Result help = RunList("--help");
    EXPECT_NE(help.out.find("  --version "), std::string::npos) << help.out;
}

}  // namespace
