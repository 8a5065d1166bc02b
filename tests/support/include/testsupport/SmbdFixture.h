// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests run inside tests/support/smbd-fixture.sh share: which
// server configuration is up, where the test programs are, and the TCP fault
// relay (tcp_fault_proxy) in front of the fixture's smbd.

#include <string>
#include <sys/types.h>

// True when the fixture runs configuration `config` (LANSCRY_FIXTURE).
bool FixtureIs(const char* config);

// Program `name` in the folder the environment variable `variable` names
// (the current folder when it is unset).
std::string ProgramIn(const char* variable, const char* name);

// tcp_fault_proxy (from $QM_TEST_BIN_DIR) in a child process, listening on
// `listen` and relaying to `server` ("address:port"). Each of the first
// `faulty` connections is faulted in `mode` (pass, cut or stall) once the
// server has sent `after` bytes; the relay writes what each connection
// carried to `statsFile`. Up when Ready(); killed with the object.
class TcpFaultRelay {
public:
    TcpFaultRelay(const std::string& listen, const std::string& server, const std::string& mode,
                  unsigned long long after, int faulty, const std::string& statsFile);
    ~TcpFaultRelay();
    TcpFaultRelay(const TcpFaultRelay&) = delete;
    TcpFaultRelay& operator=(const TcpFaultRelay&) = delete;

    // The relay has said "ready": it listens.
    bool Ready() const { return m_ready; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};
