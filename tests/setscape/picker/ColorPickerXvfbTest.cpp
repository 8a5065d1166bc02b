// SPDX-License-Identifier: GPL-3.0-or-later
// The picker under a real X server with a window manager (run through
// tests/support/xvfb-session.sh): real pointer and key input from xdotool,
// the popup's X pointer grab, and the application's deactivation by another
// program's window, also while the colour dialog runs.
#include "testsupport/PickerTestSupport.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

constexpr int kId = 1009;
const QString kForeignTitle = QStringLiteral("picker foreign window");

bool Xdo(const QStringList& args)
{
    QProcess xdo;
    xdo.setStandardOutputFile(QProcess::nullDevice());
    xdo.start(QStringLiteral("xdotool"), args);
    return xdo.waitForFinished(10000) && xdo.exitStatus() == QProcess::NormalExit &&
           xdo.exitCode() == 0;
}

bool ClickAt(QPoint global)
{
    return Xdo({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}) &&
           Xdo({"click", "1"});
}

// The title of the window that has the X input focus.
QString ActiveWindowName()
{
    QProcess xdo;
    xdo.start(QStringLiteral("xdotool"), {"getactivewindow", "getwindowname"});
    if (!xdo.waitForFinished(10000))
        return QString();
    return QString::fromLocal8Bit(xdo.readAllStandardOutput()).trimmed();
}

// Where the X pointer is and which window it is over.
QString PointerReport()
{
    QProcess xdo;
    xdo.start(QStringLiteral("xdotool"), {"getmouselocation"});
    if (!xdo.waitForFinished(10000))
        return QString();
    return QString::fromLocal8Bit(xdo.readAllStandardOutput()).trimmed();
}

QString DescribeGeometry(const QWidget* w)
{
    const QRect g = w->geometry();
    return QStringLiteral("window %1 at %2,%3 %4x%5")
        .arg(w->winId())
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height());
}

// Where the X server has a window: its absolute upper-left corner.
QPoint XPosition(WId window)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {"-id", QString::number(window)});
    if (!info.waitForFinished(10000))
        return QPoint(-1, -1);
    QPoint at(-1, -1);
    for (const QString& line : QString::fromLocal8Bit(info.readAllStandardOutput()).split('\n')) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("Absolute upper-left X:")))
            at.setX(t.section(':', 1).trimmed().toInt());
        else if (t.startsWith(QLatin1String("Absolute upper-left Y:")))
            at.setY(t.section(':', 1).trimmed().toInt());
    }
    return at;
}

bool MoveTo(QPoint global)
{
    return Xdo({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

QPoint CellCentreGlobal(const CColorPopup* popup, int index)
{
    const picker::PickRect r = picker::CellRect(popup->Layout(), index);
    return popup->mapToGlobal(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

}  // namespace

class ColorPickerXvfbTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PickerHost> host;
    QProcess foreign;

    CColorPopup* OpenByClick()
    {
        if (!ClickAt(host->picker->mapToGlobal(host->picker->rect().center())))
            return nullptr;
        if (!QTest::qWaitFor([&] { return host->popup() && host->popup()->isVisible(); }, 5000))
            return nullptr;
        CColorPopup* popup = host->popup();
        if (!QTest::qWaitForWindowExposed(popup))
            return nullptr;
        return popup;
    }

    // Gives the keyboard focus to another program's window.
    bool ActivateForeignWindow()
    {
        return Xdo({"search", "--sync", "--name", kForeignTitle, "windowactivate", "--sync"});
    }

    bool ActivateHost()
    {
        return Xdo({"windowactivate", "--sync", QString::number(host->winId())}) &&
               QTest::qWaitForWindowActive(host.get());
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (run under tests/support/xvfb-session.sh)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        foreign.start(QCoreApplication::applicationFilePath(), {"--foreign-window"});
        QVERIFY(foreign.waitForStarted());
        QVERIFY(Xdo({"search", "--sync", "--name", kForeignTitle}));
        host = std::make_unique<PickerHost>(kId);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        QVERIFY(ActivateHost());
    }

    void cleanupTestCase()
    {
        host.reset();
        if (foreign.state() != QProcess::NotRunning) {
            foreign.kill();
            foreign.waitForFinished();
        }
    }

    void cleanup()
    {
        if (CColorPopup* popup = host ? host->picker->findChild<CColorPopup*>() : nullptr)
            QTest::keyClick(popup, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (host) {
            host->notes.clear();
            host->sent.clear();
        }
    }

    void realPointerGoesToThePopupUnderItsGrab()
    {
        host->picker->m_color = 0x7F123456u;
        CColorPopup* popup = OpenByClick();
        QVERIFY(popup);
        QCOMPARE(host->notes, (std::vector<Note>{{PICKMSG_OPENED, 0x7F123456u, kId}}));
        const QPoint below = host->picker->mapToGlobal(QPoint(0, host->picker->height()));
        QCOMPARE(popup->geometry().topLeft(), below);
        QVERIFY(MoveTo(CellCentreGlobal(popup, 4)));
        QTRY_COMPARE(popup->HotIndex(), 4);
        QVERIFY(QTest::qWaitForWindowActive(popup));
        const QByteArray shot = qgetenv("QM_PICKER_SHOT");
        if (!shot.isEmpty()) {
            QVERIFY(QTest::qWaitForWindowExposed(popup));
            QProcess::execute(QStringLiteral("import"),
                              {"-window", "root", QString::fromLocal8Bit(shot)});
        }
        // Far from every window of this program: only the grab brings the
        // press and release here, and a release outside cancels.
        QVERIFY(ClickAt(QPoint(1500, 1000)));
        QTRY_COMPARE(host->notes.size(), std::size_t(3));
        QCOMPARE(host->notes[1], (Note{PICKMSG_CLOSED, 0x7F123456u, kId}));
        QCOMPARE(host->notes[2], (Note{PICKMSG_CANCELLED, 0x7F123456u, kId}));
    }

    void realDoubleClickOpensThenCancels()
    {
        QVERIFY(ActivateHost());
        host->picker->m_color = 0x00808080u;
        const QPoint centre = host->picker->mapToGlobal(host->picker->rect().center());
        QVERIFY(MoveTo(centre));
        QVERIFY(Xdo({"click", "--repeat", "2", "--delay", "60", "1"}));
        QTRY_COMPARE(host->notes.size(), std::size_t(3));
        // A fourth note would follow at once: its absence is looked for over
        // a short span.
        QTest::qWait(300);
        QCOMPARE(host->notes, (std::vector<Note>{{PICKMSG_OPENED, 0x00808080u, kId},
                                                 {PICKMSG_CLOSED, 0x00808080u, kId},
                                                 {PICKMSG_CANCELLED, 0x00808080u, kId}}));
        QVERIFY(!CColorPicker::s_dblClkPending);
        QVERIFY(!host->picker->isDown());
        // Off the picker again: a synchronous move to where the pointer
        // already is would wait for ever.
        QVERIFY(MoveTo(QPoint(1500, 1000)));
    }

    void realKeysAndReleaseInsideAccept()
    {
        QVERIFY(ActivateHost());
        host->picker->m_color = 0x00400040u;
        CColorPopup* popup = OpenByClick();
        QVERIFY(popup);
        QVERIFY(QTest::qWaitForWindowActive(popup));
        QVERIFY(Xdo({"key", "Down", "Down", "Right"}));
        QTRY_COMPARE(popup->HotIndex(), 1);
        // A press far from every window of this program, a drag onto entry 10
        // and the release there: only the grab brings all three here.
        QVERIFY(MoveTo(QPoint(1500, 1000)));
        QVERIFY(Xdo({"mousedown", "1"}));
        QVERIFY(MoveTo(CellCentreGlobal(popup, 10)));
        QTRY_COMPARE(popup->HotIndex(), 10);
        QVERIFY(Xdo({"mouseup", "1"}));
        QTRY_COMPARE(host->notes.size(), std::size_t(3));
        QCOMPARE(host->notes[2], (Note{PICKMSG_ACCEPTED, 0x00FFFF00u, kId}));
        QCOMPARE(host->picker->m_color, COLORREF(0x00FFFF00u));
    }

    void anotherProgramsWindowCancels()
    {
        QVERIFY(ActivateHost());
        host->picker->m_color = 0x00C0C0C0u;
        CColorPopup* popup = OpenByClick();
        QVERIFY(popup);
        QPointer<CColorPopup> guard(popup);
        QVERIFY(MoveTo(CellCentreGlobal(popup, 8)));
        QTRY_COMPARE(popup->HotIndex(), 8);
        QVERIFY(ActivateForeignWindow());
        QTRY_COMPARE(host->notes.size(), std::size_t(3));
        QCOMPARE(host->notes[2], (Note{PICKMSG_CANCELLED, 0x00C0C0C0u, kId}));
        QTRY_VERIFY(guard.isNull());
        // The popup's end does not take the focus back from the other program:
        // looked for over a short span, as the focus would move at once.
        QTest::qWait(500);
        QCOMPARE(ActiveWindowName(), kForeignTitle);
        QVERIFY(!host->isActiveWindow());
    }

    void deactivationDuringTheColourDialogThenARealClickOnOk()
    {
        QVERIFY(ActivateHost());
        host->picker->m_color = 0x00808080u;
        CColorPopup* popup = OpenByClick();
        QVERIFY(popup);
        QPointer<CColorPopup> guard(popup);
        QVERIFY(QTest::qWaitForWindowActive(popup));
        QVERIFY(Xdo({"key", "Up"}));
        QTRY_COMPARE(popup->HotIndex(), CUSTOM_INDEX);

        const QPoint popupAt = XPosition(popup->winId());
        QCOMPARE(popupAt, host->picker->mapToGlobal(QPoint(0, host->picker->height())));
        QPoint popupAtDuring(-1, -1);
        bool cancelledFirst = false;
        bool popupStayed = false;
        bool clicked = false;
        QString trace;  // the driver's steps and what it saw, for the failure message
        ColorDialogDriver driver(
            [&](QColorDialog* d) {
                QElapsedTimer clock;
                clock.start();
                const auto step = [&](const char* what) {
                    trace += QStringLiteral("%1 at %2 ms; ")
                                 .arg(QLatin1String(what))
                                 .arg(clock.elapsed());
                };
                if (!QTest::qWaitForWindowExposed(d))
                    return step("dialog not exposed");
                step("dialog exposed");
                // Another program taken to the front before the window manager
                // has focused the dialog takes the focus from the popup, which
                // the dialog blocks, and Qt hands it straight back to the
                // dialog: the application is never deactivated. (isActive()
                // already holds while the popup, the dialog's transient
                // parent, has the focus.)
                if (!QTest::qWaitFor(
                        [&] { return QGuiApplication::focusWindow() == d->windowHandle(); }, 20000))
                    return step("dialog never got the focus");
                step("dialog active");
                // On a loaded machine the focus is sometimes handed back to
                // the dialog after xdotool saw the other window active (a
                // late activation request of Qt's own or the window manager's,
                // none of this program's, which asks for no activation here):
                // the other window is then activated again, a few times at
                // most, and each time is written to the trace.
                for (int attempt = 0; attempt < 3 && !cancelledFirst; ++attempt) {
                    if (!ActivateForeignWindow())
                        return step("foreign window not activated");
                    step("foreign window activated");
                    cancelledFirst = QTest::qWaitFor(
                        [&] {
                            return host->notes.size() == 3 &&
                                   host->notes[2] == Note{PICKMSG_CANCELLED, 0x00808080u, kId};
                        },
                        5000);
                    step(cancelledFirst ? "cancel seen" : "no cancel");
                    if (!cancelledFirst) {
                        const QWindow* focus = QGuiApplication::focusWindow();
                        const QString report =
                            QStringLiteral("application state %1, focus window %2, X active: %3; ")
                                .arg(int(QGuiApplication::applicationState()))
                                .arg(focus ? focus->winId() : 0)
                                .arg(ActiveWindowName());
                        trace += report;
                        qWarning("the other window lost the focus again: %s", qPrintable(report));
                    }
                }
                popupStayed = guard && guard->isVisible() && d->isVisible();
                if (guard)
                    popupAtDuring = XPosition(guard->winId());
                d->setCurrentColor(QColor(0x12, 0x9A, 0xCD));
                // The dialog takes real pointer input: no grab holds the mouse.
                auto* box = d->findChild<QDialogButtonBox*>();
                QPushButton* ok = box ? box->button(QDialogButtonBox::Ok) : nullptr;
                if (!ok)
                    return;
                const QPoint at = ok->mapToGlobal(ok->rect().center());
                clicked = ClickAt(at);
                step(clicked ? "clicked" : "click failed");
                if (clicked && !QTest::qWaitFor([&] { return !d->isVisible(); }, 5000))
                    trace += QStringLiteral("OK at %1,%2 clicked, dialog %3 still open; %4; "
                                            "active: %5")
                                 .arg(at.x())
                                 .arg(at.y())
                                 .arg(DescribeGeometry(d))
                                 .arg(PointerReport())
                                 .arg(ActiveWindowName());
            },
            20000);
        QVERIFY(Xdo({"key", "Return"}));
        const auto failure = [&] {
            const std::unique_ptr<char[]> notes(toString(host->notes));
            return trace + QLatin1Char(' ') + QString::fromUtf8(notes.get());
        };
        QTRY_VERIFY2_WITH_TIMEOUT(driver.acted && host->notes.size() == 5, qPrintable(failure()),
                                  15000);
        QVERIFY(!driver.watchdogFired);
        QVERIFY(cancelledFirst);
        QVERIFY(popupStayed);
        // The popup stays where it was while the dialog runs.
        QCOMPARE(popupAtDuring, popupAt);
        QVERIFY(clicked);
        QCOMPARE(host->notes[3], (Note{PICKMSG_CLOSED, 0x00CD9A12u, kId}));
        QCOMPARE(host->notes[4], (Note{PICKMSG_ACCEPTED, 0x00CD9A12u, kId}));
        QCOMPARE(host->picker->m_color, COLORREF(0x00CD9A12u));
        QTRY_VERIFY(guard.isNull());
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--foreign-window") {
        // Another program's window that takes the focus away.
        QWidget w;
        w.setWindowTitle(kForeignTitle);
        w.setGeometry(1200, 700, 300, 200);
        w.show();
        return app.exec();
    }
    ColorPickerXvfbTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ColorPickerXvfbTest.moc"
