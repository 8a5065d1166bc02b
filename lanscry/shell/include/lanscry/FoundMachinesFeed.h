// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// FoundMachinesFeed: keeps the Machine field's list supplied with the
// machines a MachineFinder finds. Start() runs a round (the dialog calls it
// when it opens); while the list is open a new round follows each finished
// one after kPauseMs, and what is found shows in the open list at once.

#include <QObject>
#include <QTimer>

class MachineEdit;
class MachineFinder;

class FoundMachinesFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int kPauseMs = 1000;

    // Both must outlive the feed.
    FoundMachinesFeed(MachineEdit* edit, MachineFinder* finder, QObject* parent = nullptr);

    void Start();

private:
    void Update();
    void ListShown();
    void RoundFinished();

    MachineEdit* m_edit;
    MachineFinder* m_finder;
    QTimer m_next;
    bool m_listOpen = false;
};
