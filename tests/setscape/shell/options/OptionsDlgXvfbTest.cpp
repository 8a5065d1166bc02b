// SPDX-License-Identifier: GPL-3.0-or-later
// The Options dialog under a real X server with a window manager (run through
// tests/support/xvfb-session.sh): real keys and clicks from xdotool, the
// message of an edit that is not an integer with real window activation, and
// a tool tip under the real pointer.
#include "options/OptionsDlg.h"
#include "picker/ColorPopup.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <functional>

namespace {

bool Xdo(const QStringList& args)
{
    QProcess xdo;
    xdo.setStandardOutputFile(QProcess::nullDevice());
    xdo.start(QStringLiteral("xdotool"), args);
    return xdo.waitForFinished(10000) && xdo.exitStatus() == QProcess::NormalExit &&
           xdo.exitCode() == 0;
}

// xdotool's --sync waits for a motion, so a move onto the pointer's own
// position is left out.
bool MoveTo(QPoint global)
{
    if (QCursor::pos() == global)
        return true;
    return Xdo({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

bool ClickOn(QWidget* w)
{
    return MoveTo(w->mapToGlobal(w->rect().center())) && Xdo({"click", "1"});
}

bool Keys(const QStringList& keys)
{
    return Xdo(QStringList{"key", "--delay", "30"} + keys);
}

bool Type(const QString& text)
{
    return Xdo({"type", "--delay", "30", text});
}

// The owner window the dialog runs over, as the viewer's frame would be.
class Owner : public QWidget {
public:
    Owner()
    {
        setWindowTitle(QStringLiteral("options owner"));
        resize(500, 400);
        move(100, 100);
    }
};

}  // namespace

class OptionsDlgXvfbTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Owner> owner;
    QStringList messages;
    bool answerByMouse = false;

    // Runs a fresh dialog over the owner with `script` once the dialog is
    // active; message boxes are answered with a real Return key.
    int Run(COptionsDlg& dlg, const std::function<void(COptionsDlg&)>& script)
    {
        dlg.m_inColor = 0x7F123456;
        dlg.m_outColor = 0x80ABCDEF;
        dlg.m_zoomRate = 7;
        dlg.m_maxIter = 345;
        dlg.m_size = 513;
        dlg.m_force24 = 0;
        messages.clear();
        answerByMouse = false;
        QTimer::singleShot(0, &dlg, [&dlg, &script] {
            // A busy machine can take seconds to map and focus a window.
            if (QTest::qWaitForWindowActive(&dlg, 15000))
                script(dlg);
            else
                dlg.reject();
        });
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        poll.setInterval(50);
        QPointer<QMessageBox> answered;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box != answered && box->isActiveWindow()) {
                answered = box;
                messages << box->text();
                if (answerByMouse) {
                    // The button pressed on the dialog is let go only now.
                    Xdo({"mouseup", "1"});
                    ClickOn(box->button(QMessageBox::Ok));
                } else {
                    Keys({"Return"});
                }
            } else if (clock.elapsed() > 20000 && dlg.isVisible()) {
                dlg.reject();
            }
        });
        poll.start();
        return dlg.DoModal();
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (run under tests/support/xvfb-session.sh)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        QApplication::setApplicationDisplayName(QStringLiteral("Setscape"));
        owner = std::make_unique<Owner>();
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner.get(), 20000));
        // The window manager focuses a new window when it gets round to it;
        // asking for it explicitly does not depend on its timing.
        QVERIFY(Xdo({"windowactivate", "--sync", QString::number(owner->winId())}));
        QVERIFY(QTest::qWaitForWindowActive(owner.get(), 20000));
    }

    void cleanupTestCase() { owner.reset(); }

    void keysClampAndOkReturnsTheValues()
    {
        COptionsDlg dlg;
        QString zoomAfterTab;
        QWidget* focusAtOpen = nullptr;
        bool ownedByOwner = false;
        const int result = Run(dlg, [&](COptionsDlg& d) {
            if (QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 3000))
                focusAtOpen = QApplication::focusWidget();
            ownedByOwner = d.windowHandle()->transientParent() == owner->windowHandle();
            const QByteArray shot = qgetenv("QM_OPTIONS_SHOT");
            if (!shot.isEmpty()) {
                if (!QTest::qWaitForWindowExposed(&d))
                    qWarning("the dialog was not exposed");
                QProcess::execute(QStringLiteral("import"),
                                  {"-window", "root", QString::fromLocal8Bit(shot)});
            }
            // Alt+Z selects the Zoom Rate for typing over; 0 is clamped on Tab.
            Keys({"alt+z"});
            Type(QStringLiteral("0"));
            Keys({"Tab"});
            // xdotool returns once the keys are sent, before the dialog has
            // handled them: wait for the clamp (the edit held 7, then 0).
            (void)QTest::qWaitFor(
                [&] { return d.GetDlgItemText(IDC_ZOOM_RATE) == QLatin1String("1"); }, 5000);
            zoomAfterTab = d.GetDlgItemText(IDC_ZOOM_RATE);
            // Up in Max Iterations steps the number; Screen Size 2000 and Enter.
            Keys({"Up", "Up", "alt+c"});
            Type(QStringLiteral("2000"));
            Keys({"Return"});
        });
        QCOMPARE(focusAtOpen, static_cast<QWidget*>(&dlg.m_inPicker));
        QVERIFY(ownedByOwner);
        QCOMPARE(zoomAfterTab, QStringLiteral("1"));
        QCOMPARE(result, IDOK);
        QCOMPARE(dlg.m_zoomRate, 1);
        QCOMPARE(dlg.m_maxIter, 347);
        QCOMPARE(dlg.m_size, 1024);
        QCOMPARE(dlg.m_inColor, COLORREF(0x7F123456));
        QCOMPARE(dlg.m_outColor, COLORREF(0x80ABCDEF));
        QVERIFY(messages.isEmpty());
    }

    void emptyEditByMouseOnOkShowsOneMessage()
    {
        COptionsDlg dlg;
        bool openAfterMessage = false;
        QWidget* focusAfterMessage = nullptr;
        int messagesSeen = 0;
        const int result = Run(dlg, [&](COptionsDlg& d) {
            Keys({"alt+m", "BackSpace"});
            ClickOn(d.GetDlgItem(IDOK));
            if (!QTest::qWaitFor([&] { return !messages.isEmpty() && d.isActiveWindow(); }, 30000))
                qWarning("no message, or the dialog was not activated again");
            // A second message would come at once: its absence is looked
            // for over a short span.
            QTest::qWait(500);
            messagesSeen = int(messages.size());
            openAfterMessage = d.isVisible();
            focusAfterMessage = QApplication::focusWidget();
            Type(QStringLiteral("99"));
            ClickOn(d.GetDlgItem(IDOK));
        });
        QCOMPARE(messagesSeen, 1);
        QCOMPARE(messages, QStringList{QStringLiteral("Please enter an integer.")});
        QVERIFY(openAfterMessage);
        QCOMPARE(focusAfterMessage, dlg.GetDlgItem(IDC_MAX_ITER));
        QCOMPARE(result, IDOK);
        QCOMPARE(dlg.m_maxIter, 99);
    }

    // A press held on OK while the message comes up, let go later, and the
    // message answered by a click: nothing of that press clicks anything, and
    // the following clicks work.
    void emptyEditAndAPressHeldOnOk()
    {
        COptionsDlg dlg;
        int messagesSeen = 0;
        bool openAfterMessage = false;
        const int result = Run(dlg, [&](COptionsDlg& d) {
            answerByMouse = true;
            Keys({"alt+m", "BackSpace"});
            QWidget* ok = d.GetDlgItem(IDOK);
            MoveTo(ok->mapToGlobal(ok->rect().center()));
            Xdo({"mousedown", "1"});
            if (!QTest::qWaitFor([&] { return !messages.isEmpty() && d.isActiveWindow(); }, 30000))
                qWarning("no message, or the dialog was not activated again");
            // A second message would come at once: its absence is looked
            // for over a short span.
            QTest::qWait(300);
            messagesSeen = int(messages.size());
            openAfterMessage = d.isVisible();
            Type(QStringLiteral("77"));
            ClickOn(ok);
        });
        QCOMPARE(messagesSeen, 1);
        QVERIFY(openAfterMessage);
        QCOMPARE(result, IDOK);
        QCOMPARE(dlg.m_maxIter, 77);
    }

    void emptyEditLeftByTabShowsOneMessage()
    {
        COptionsDlg dlg;
        QWidget* focusAfterMessage = nullptr;
        int messagesSeen = 0;
        const int result = Run(dlg, [&](COptionsDlg& d) {
            Keys({"alt+z", "BackSpace", "Tab"});
            if (!QTest::qWaitFor([&] { return !messages.isEmpty() && d.isActiveWindow(); }, 30000))
                qWarning("no message, or the dialog was not activated again");
            // A second message would come at once: its absence is looked
            // for over a short span.
            QTest::qWait(500);
            messagesSeen = int(messages.size());
            focusAfterMessage = QApplication::focusWidget();
            d.reject();
        });
        QCOMPARE(messagesSeen, 1);
        QCOMPARE(focusAfterMessage, dlg.GetDlgItem(IDC_ZOOM_RATE));
        QCOMPARE(result, IDCANCEL);
    }

    // A press on a picker that takes the focus from an empty edit: the
    // message comes before the release, so the picker's popup never opens.
    void emptyEditThenPressOnAPicker()
    {
        COptionsDlg dlg;
        int messagesSeen = 0;
        bool popupOpened = false;
        QWidget* focusAfterMessage = nullptr;
        Run(dlg, [&](COptionsDlg& d) {
            Keys({"alt+c", "BackSpace"});
            ClickOn(&d.m_outPicker);
            if (!QTest::qWaitFor([&] { return !messages.isEmpty() && d.isActiveWindow(); }, 30000))
                qWarning("no message, or the dialog was not activated again");
            // A second message would come at once: its absence is looked
            // for over a short span.
            QTest::qWait(500);
            messagesSeen = int(messages.size());
            popupOpened = d.m_outPicker.findChild<CColorPopup*>() != nullptr;
            focusAfterMessage = QApplication::focusWidget();
            d.reject();
        });
        QCOMPARE(messagesSeen, 1);
        QVERIFY(!popupOpened);
        QCOMPARE(focusAfterMessage, dlg.GetDlgItem(IDC_SCREEN_SIZE));
        QCOMPARE(dlg.m_outPicker.m_color, COLORREF(0x80ABCDEF));
    }

    void toolTipAfterOneSecondUnderThePointer()
    {
        COptionsDlg dlg;
        qint64 shownAfter = 0;
        bool shown = false;
        QString text;
        Run(dlg, [&](COptionsDlg& d) {
            QWidget* iter = d.GetDlgItem(IDC_MAX_ITER);
            MoveTo(iter->mapToGlobal(iter->rect().center() - QPoint(4, 0)));
            MoveTo(iter->mapToGlobal(iter->rect().center()));
            // The delay runs from the motion Qt sees, which comes after this.
            QElapsedTimer clock;
            clock.start();
            shown = QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000);
            shownAfter = clock.elapsed();
            text = QToolTip::text();
            d.reject();
        });
        QVERIFY2(shownAfter >= 950, qPrintable(QString::number(shownAfter)));
        QVERIFY(shown);
        QCOMPARE(text,
                 QStringLiteral("Iteration Count, Higher is Greater Resolution but Slower Speed"));
    }
};

QTEST_MAIN(OptionsDlgXvfbTest)
#include "OptionsDlgXvfbTest.moc"
