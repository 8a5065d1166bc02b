// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MachineFinder: what the Machine field's list asks for machines on the
// network. A round looks for machines for a bounded time beside the event
// loop; what it finds accumulates in Machines() for the whole run.

#include "discovery/DiscoveredMachines.h"

#include <QObject>

class MachineFinder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts a round unless one runs; returns at once.
    virtual void StartRound() = 0;
    virtual bool RoundRunning() const = 0;

    const DiscoveredMachines& Machines() const { return m_machines; }

signals:
    // A machine, address or source was added.
    void machinesChanged();
    void roundFinished();

protected:
    DiscoveredMachines m_machines;
};
