// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A step run on the Go To dialog of a test's viewer, and the menu commands
// that open it.

#include "setscape/CommandIds.h"
#include "setscape/GoToDlg.h"
#include "setscape/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

namespace view_test {

// Runs `step` on the Go To dialog once it runs modally, from a queued call;
// closes any modal window that is still up after 20 s so a test cannot hang.
class DialogStep : public QObject {
public:
    explicit DialogStep(std::function<void(CGoToDlg&)> step) : m_step(std::move(step))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<CGoToDlg*>(QApplication::activeModalWidget());
            if (m_clock.elapsed() > 20000) {
                timedOut = true;
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
                return;
            }
            if (!dialog || ran)
                return;
            ran = true;
            QPointer<CGoToDlg> target(dialog);
            QTimer::singleShot(0, this, [this, target] {
                if (target)
                    m_step(*target);
            });
        });
        m_clock.start();
        m_timer.start(10);
    }
    bool ran = false;
    bool timedOut = false;

private:
    std::function<void(CGoToDlg&)> m_step;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// Triggers command `id` from the frame's menu item.
inline void Trigger(CMainFrame& frame, int id)
{
    frame.UpdateCommandStates();
    QAction* action = frame.Action(id);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    action->trigger();
}

// Go To from the menu with `step` run on its dialog.
inline void GoTo(CMainFrame& frame, std::function<void(CGoToDlg&)> step)
{
    DialogStep driver(std::move(step));
    Trigger(frame, ID_VIEW_GOTO);
    QVERIFY(driver.ran);
    QVERIFY(!driver.timedOut);
}

}  // namespace view_test
