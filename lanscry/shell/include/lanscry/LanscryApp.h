// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CLanscryApp: runs the dialog as the program's main window, with the
// accelerator table (F5 = Refresh) applied to every key press for it.

#include "shares/ShareSource.h"

#include <QObject>
#include <Qt>

#include <functional>

class CLanscryDlg;
class MachineFinder;
class SavedLoginStore;
class QEvent;

struct AcceleratorEntry {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int command;
};

class CLanscryApp : public QObject {
    Q_OBJECT
public:
    CLanscryApp();
    ~CLanscryApp() override;

    // Loads the accelerators, runs the dialog modally and returns false: the
    // program ends when the dialog closes.
    bool InitInstance(ShareSource& source);
    // What the dialog finds machines with (null: none); set before InitInstance.
    void SetMachineFinder(MachineFinder* finder) { m_finder = finder; }
    // The saved logins and the ticket check the dialog uses
    // (CLanscryDlg::SetCredentialSources); set before InitInstance.
    void SetCredentialSources(SavedLoginStore* store, std::function<bool()> hasTicket)
    {
        m_store = store;
        m_hasTicket = std::move(hasTicket);
    }

    // True when `event` was used as an accelerator for the main window.
    bool ProcessMessageFilter(QObject* receiver, QEvent* event);

    // Accelerator table 128; null until loaded.
    const AcceleratorEntry* m_hAccel = nullptr;
    int m_accelCount = 0;
    CLanscryDlg* m_pMainWnd = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MachineFinder* m_finder = nullptr;
    SavedLoginStore* m_store = nullptr;
    std::function<bool()> m_hasTicket;
};
