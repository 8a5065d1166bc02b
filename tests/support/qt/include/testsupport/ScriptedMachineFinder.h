// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A MachineFinder whose rounds run until the test ends them and whose
// machines appear when the test announces them (needs lanscry_discovery,
// which lanscry_ui brings).

#include "discovery/MachineFinder.h"

#include <string_view>

class ScriptedMachineFinder : public MachineFinder {
public:
    void StartRound() override
    {
        if (!m_running)
            ++rounds;
        m_running = true;
    }
    bool RoundRunning() const override { return m_running; }

    void EndRound()
    {
        m_running = false;
        emit roundFinished();
    }
    // As a source's answer would; returns whether it changed what is shown
    // (and so emitted machinesChanged).
    bool Announce(std::string_view name, std::string_view address, unsigned source)
    {
        if (!m_machines.Add(name, address, source, 0))
            return false;
        emit machinesChanged();
        return true;
    }

    int rounds = 0;  // rounds started

private:
    bool m_running = false;
};
