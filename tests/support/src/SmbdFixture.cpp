// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/SmbdFixture.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

bool FixtureIs(const char* config)
{
    const char* fixture = std::getenv("LANSCRY_FIXTURE");
    return fixture && std::string(fixture) == config;
}

std::string ProgramIn(const char* variable, const char* name)
{
    const char* dir = std::getenv(variable);
    return std::string(dir ? dir : ".") + "/" + name;
}

TcpFaultRelay::TcpFaultRelay(const std::string& listen, const std::string& server,
                             const std::string& mode, unsigned long long after, int faulty,
                             const std::string& statsFile)
{
    const std::string bin = ProgramIn("QM_TEST_BIN_DIR", "tcp_fault_proxy");
    const std::string n = std::to_string(after), k = std::to_string(faulty);
    int out[2];
    if (pipe(out) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl(bin.c_str(), bin.c_str(), listen.c_str(), server.c_str(), mode.c_str(), n.c_str(),
              k.c_str(), statsFile.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(out[1]);
    char line[16] = {};
    m_ready = read(out[0], line, sizeof line - 1) > 0 && std::string(line) == "ready\n";
    close(out[0]);
}

TcpFaultRelay::~TcpFaultRelay()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}
