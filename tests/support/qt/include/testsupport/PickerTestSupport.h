// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared pieces of the picker's widget tests: a host window holding one
// picker, a recorder of its notifications and of the popup's messages, and a
// driver for the modal colour dialog with a watchdog.

#include "picker/ColorPicker.h"
#include "picker/ColorPopup.h"

#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

struct Note {
    int message;
    COLORREF color;
    int id;
    friend bool operator==(const Note&, const Note&) = default;
};

inline char* toString(const Note& n)
{
    return qstrdup(QStringLiteral("(%1, 0x%2, %3)")
                       .arg(n.message)
                       .arg(n.color, 8, 16, QLatin1Char('0'))
                       .arg(n.id)
                       .toUtf8()
                       .constData());
}

inline char* toString(const std::vector<Note>& notes)
{
    QString s = QStringLiteral("[");
    for (const Note& n : notes) {
        char* one = toString(n);
        s += QString::fromUtf8(one) + QLatin1Char(' ');
        delete[] one;
    }
    return qstrdup((s + QLatin1Char(']')).toUtf8().constData());
}

class PickerHost : public QWidget {
public:
    explicit PickerHost(int ctrlId = 1008)
    {
        setWindowTitle(QStringLiteral("picker host"));
        resize(240, 140);
        move(200, 150);
        picker = new CColorPicker(this);
        picker->SetDlgCtrlID(ctrlId);
        picker->setGeometry(20, 20, 83, 23);
        QObject::connect(picker, &CColorPicker::notify, this, [this](int m, COLORREF c, int id) {
            notes.push_back(Note{m, c, id});
        });
    }

    // The open popup, connected to the recorder of its messages.
    CColorPopup* popup()
    {
        CColorPopup* p = picker->findChild<CColorPopup*>();
        if (p && p != watched) {
            watched = p;
            QObject::connect(p, &CColorPopup::messageSent, this, [this](int m, COLORREF c) {
                sent.push_back(Note{m, c, 0});
            });
        }
        return p;
    }

    // The picker's centre in the host window's coordinates.
    QPoint pickerCentre() const { return picker->geometry().center(); }

    CColorPicker* picker = nullptr;
    std::vector<Note> notes;  // picker to parent
    std::vector<Note> sent;   // popup to picker
    QPointer<CColorPopup> watched;
};

// Runs `action` on the modal colour dialog as soon as it is shown; rejects any
// modal dialog still open after `watchdogMs` and records that it had to.
class ColorDialogDriver : public QObject {
public:
    explicit ColorDialogDriver(std::function<void(QColorDialog*)> action, int watchdogMs = 10000)
        : m_action(std::move(action)), m_watchdogMs(watchdogMs)
    {
        m_clock.start();
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
        m_poll.start();
    }

    bool acted = false;
    bool watchdogFired = false;
    QColor initialColor;

private:
    void Poll()
    {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible() && !acted) {
            acted = true;
            initialColor = dialog->currentColor();
            m_action(dialog);
            return;
        }
        if (m_clock.elapsed() > m_watchdogMs) {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                watchdogFired = true;
                if (auto* d = qobject_cast<QDialog*>(modal))
                    d->reject();
            }
            m_poll.stop();
        }
    }

    std::function<void(QColorDialog*)> m_action;
    int m_watchdogMs;
    QElapsedTimer m_clock;
    QTimer m_poll;
};
