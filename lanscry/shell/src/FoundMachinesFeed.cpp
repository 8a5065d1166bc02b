// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/FoundMachinesFeed.h"

#include "discovery/MachineFinder.h"
#include "lanscry/MachineEdit.h"

#include <QStringList>

FoundMachinesFeed::FoundMachinesFeed(MachineEdit* edit, MachineFinder* finder, QObject* parent)
    : QObject(parent), m_edit(edit), m_finder(finder)
{
    m_next.setSingleShot(true);
    m_next.setInterval(kPauseMs);
    connect(&m_next, &QTimer::timeout, this, &FoundMachinesFeed::Start);
    connect(m_finder, &MachineFinder::machinesChanged, this, &FoundMachinesFeed::Update);
    connect(m_finder, &MachineFinder::roundFinished, this, &FoundMachinesFeed::RoundFinished);
    connect(m_edit, &MachineEdit::machineListShown, this, &FoundMachinesFeed::ListShown);
    connect(m_edit, &MachineEdit::machineListHidden, this, [this] {
        m_listOpen = false;
        m_next.stop();
    });
    Update();
}

void FoundMachinesFeed::Start()
{
    m_finder->StartRound();
}

void FoundMachinesFeed::ListShown()
{
    if (m_listOpen)
        return;
    m_listOpen = true;
    if (!m_finder->RoundRunning())
        Start();
}

void FoundMachinesFeed::RoundFinished()
{
    if (m_listOpen)
        m_next.start();
}

void FoundMachinesFeed::Update()
{
    QList<FoundMachineEntry> entries;
    for (const DiscoveredMachine& m : m_finder->Machines().SortedByName()) {
        FoundMachineEntry e;
        e.name = QString::fromStdString(m.name);
        e.how = QString::fromStdString(DiscoverySourcesText(m.sources, ", "));
        QStringList addresses;
        for (const std::string& a : m.addresses)
            addresses << QString::fromStdString(a);
        e.addresses = addresses.join(QStringLiteral(", "));
        entries << e;
    }
    m_edit->SetFoundMachines(entries);
}
