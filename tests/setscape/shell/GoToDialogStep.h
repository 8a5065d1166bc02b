// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A step run on the Go To dialog of a test's viewer.

#include "setscape/GoToDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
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

}  // namespace view_test
