// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Answers the message boxes a command shows, for the widget tests.

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <vector>

struct SeenBox {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// What the answerer does with a modal window that is not a message box.
enum class OtherModals { Leave, CloseAndCount };

// While it lives, answers every message box that opens with OK and keeps
// what it showed; any other modal window is left alone, or closed and
// counted in `unexpected`.
class MessageBoxAnswerer : public QObject {
public:
    explicit MessageBoxAnswerer(OtherModals others = OtherModals::Leave)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, others] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes.push_back({box->icon(), box->windowTitle(), box->text()});
                box->button(QMessageBox::Ok)->click();
            } else if (modal && others == OtherModals::CloseAndCount) {
                ++unexpected;
                modal->close();
            }
        });
        m_timer.start(10);
    }

    std::vector<SeenBox> boxes;
    int unexpected = 0;

private:
    QTimer m_timer;
};
