// The picker under a real X server with a window manager (run through
// tests/support/xvfb-session.sh): real pointer and key input from xdotool,
// the popup's X pointer grab, and the application's deactivation by another
// program's window, also while the colour dialog runs.
#include "PickerTestSupport.h"

#include <QDialogButtonBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

namespace {

// The control id given to the host; every note compared below must carry it.
constexpr int kId = 1009;
const QString kForeignTitle = QStringLiteral("picker foreign window");

// Runs one xdotool command and is true only when it ends within 10 s with exit code 0. The wait
// does not run Qt's event loop, so the effect of the input on the popup shows only once a QTRY_
// macro or a qWait call handles events.
bool Xdo(const QStringList& args) {
    QProcess xdo;
    xdo.setStandardOutputFile(QProcess::nullDevice());
    xdo.start(QStringLiteral("xdotool"), args);
    return xdo.waitForFinished(10000) && xdo.exitStatus() == QProcess::NormalExit &&
           xdo.exitCode() == 0;
}

// The synchronous move returns once the pointer has moved, so the click cannot land at the old
// position. Qt's global coordinates go to xdotool unchanged, which holds only at a scale factor of
// 1.
bool ClickAt(QPoint global) {
    return Xdo({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}) &&
           Xdo({"click", "1"});
}

// The title of the window that has the X input focus.
QString ActiveWindowName() {
    QProcess xdo;
    xdo.start(QStringLiteral("xdotool"), {"getactivewindow", "getwindowname"});
    // A timeout gives an empty name, which then fails the comparison with the expected title.
    if (!xdo.waitForFinished(10000))
        return QString();
    return QString::fromLocal8Bit(xdo.readAllStandardOutput()).trimmed();
}

// Leaves the buttons as they are, so between a mousedown and a mouseup it makes a drag.
bool MoveTo(QPoint global) {
    return Xdo({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

// The cell's rectangle is in the popup's own coordinates, so the popup must already be at its
// final place when its centre is mapped to the screen.
QPoint CellCentreGlobal(const CColorPopup* popup, int index) {
    const picker::PickRect r = picker::CellRect(popup->Layout(), index);
    return popup->mapToGlobal(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

} // namespace

// The tests share one host window and one foreign process. They count notes from zero, which
// relies on cleanup() emptying the lists, and a normal run gives three: opened, closed, then
// accepted or cancelled. The pointer stays where a test leaves it, so no test may end with it on
// the picker's centre, where OpenByClick moves first.
class ColorPickerXvfbTest : public QObject {
    Q_OBJECT

private:
    // Stays null when initTestCase skips, which the cleanup functions allow for.
    std::unique_ptr<PickerHost> host;
    // A separate process, because activating another window of this one would not deactivate the
    // application.
    QProcess foreign;

    // Opens the popup as a user does, with a click on the picker's centre; null when any step
    // fails. The popup is a child of the picker and may be destroyed once it closes, so tests that
    // look at it later hold a QPointer.
    CColorPopup* OpenByClick() {
        if (!ClickAt(host->picker->mapToGlobal(host->picker->rect().center())))
            return nullptr;
        // The popup is looked up anew on each pass, since it may not exist until the click's
        // events are handled in this wait.
        if (!QTest::qWaitFor([&] { return host->popup() && host->popup()->isVisible(); }, 5000))
            return nullptr;
        CColorPopup* popup = host->popup();
        if (!QTest::qWaitForWindowExposed(popup))
            return nullptr;
        return popup;
    }

    // Gives the keyboard focus to another program's window.
    bool ActivateForeignWindow() {
        return Xdo({"search", "--sync", "--name", kForeignTitle, "windowactivate", "--sync"});
    }

    // Two waits: xdotool's for the window manager, then Qt's, because isActiveWindow() changes
    // only when this process has handled the focus event.
    bool ActivateHost() {
        return Xdo({"windowactivate", "--sync", QString::number(host->winId())}) &&
               QTest::qWaitForWindowActive(host.get());
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (run under tests/support/xvfb-session.sh)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        // Starts this same binary again; main() sees the argument and shows only the foreign
        // window.
        foreign.start(QCoreApplication::applicationFilePath(), {"--foreign-window"});
        QVERIFY(foreign.waitForStarted());
        // A started process has no window yet. Waiting for it here keeps its first appearance from
        // taking the focus after the host is activated.
        QVERIFY(Xdo({"search", "--sync", "--name", kForeignTitle}));
        host = std::make_unique<PickerHost>(kId);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        QVERIFY(ActivateHost());
    }

    void cleanupTestCase() {
        host.reset();
        // The foreign process sits in its event loop until it is killed; it was never started when
        // the tests were skipped.
        if (foreign.state() != QProcess::NotRunning) {
            foreign.kill();
            foreign.waitForFinished();
        }
    }

    void cleanup() {
        // A test that failed half way may leave its popup open with the grab. Escape is sent
        // before the lists are cleared, so notes it causes do not count in the next test.
        if (CColorPopup* popup = host ? host->picker->findChild<CColorPopup*>() : nullptr)
            QTest::keyClick(popup, Qt::Key_Escape);
        // Destroys at once whatever was passed to deleteLater, so the next test cannot find it as
        // a child of the picker.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (host) {
            host->notes.clear();
            host->sent.clear();
        }
    }

    void realPointerGoesToThePopupUnderItsGrab() {
        // The top byte is not zero on purpose of the comparison: all three notes must return the
        // value unchanged, 0x7F included.
        host->picker->m_color = 0x7F123456u;
        CColorPopup* popup = OpenByClick();
        QVERIFY(popup);
        QCOMPARE(host->notes, (std::vector<Note>{{PICKMSG_OPENED, 0x7F123456u, kId}}));
        const QPoint below = host->picker->mapToGlobal(QPoint(0, host->picker->height()));
        QCOMPARE(popup->geometry().topLeft(), below);
        QVERIFY(MoveTo(CellCentreGlobal(popup, 4)));
        QTRY_COMPARE(popup->HotIndex(), 4);
        QVERIFY(QTest::qWaitForWindowActive(popup));
        // Set to a file path, this variable saves a picture of the whole screen with the popup
        // open; the pause lets the hot cell be painted first.
        const QByteArray shot = qgetenv("QM_PICKER_SHOT");
        if (!shot.isEmpty()) {
            QTest::qWait(200);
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

    void realDoubleClickOpensThenCancels() {
        QVERIFY(ActivateHost());
        host->picker->m_color = 0x00808080u;
        const QPoint centre = host->picker->mapToGlobal(host->picker->rect().center());
        QVERIFY(MoveTo(centre));
        // Two clicks 60 ms apart, well inside Qt's usual double-click interval.
        QVERIFY(Xdo({"click", "--repeat", "2", "--delay", "60", "1"}));
        QTRY_COMPARE(host->notes.size(), std::size_t(3));
        // Time for a wrong fourth note, such as a second opening, to arrive before the whole list
        // is compared.
        QTest::qWait(300);
        QCOMPARE(host->notes, (std::vector<Note>{{PICKMSG_OPENED, 0x00808080u, kId},
                                                 {PICKMSG_CLOSED, 0x00808080u, kId},
                                                 {PICKMSG_CANCELLED, 0x00808080u, kId}}));
        // The flag is static, so a value left set would carry over into the next test.
        QVERIFY(!CColorPicker::s_dblClkPending);
        QVERIFY(!host->picker->isDown());
        // Off the picker again: a synchronous move to where the pointer
        // already is would wait for ever.
        QVERIFY(MoveTo(QPoint(1500, 1000)));
    }

    void realKeysAndReleaseInsideAccept() {
        QVERIFY(ActivateHost());
        host->picker->m_color = 0x00400040u;
        CColorPopup* popup = OpenByClick();
        QVERIFY(popup);
        // Key input from xdotool goes to the active window, so the popup must be active before the
        // keys are sent.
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

    void anotherProgramsWindowCancels() {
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
        // Null only when the popup has been destroyed, not merely hidden.
        QTRY_VERIFY(guard.isNull());
        // The popup's end does not take the focus back from the other program.
        QTest::qWait(500);
        QCOMPARE(ActiveWindowName(), kForeignTitle);
        QVERIFY(!host->isActiveWindow());
    }

    void deactivationDuringTheColourDialogThenARealClickOnOk() {
        QVERIFY(ActivateHost());
        host->picker->m_color = 0x00808080u;
        CColorPopup* popup = OpenByClick();
        QVERIFY(popup);
        QPointer<CColorPopup> guard(popup);
        QVERIFY(QTest::qWaitForWindowActive(popup));
        QVERIFY(Xdo({"key", "Up"}));
        QTRY_COMPARE(popup->HotIndex(), CUSTOM_INDEX);

        // Set inside the driver's callback, where a failing QVERIFY would leave only the lambda.
        // They start false, so an early return there fails the checks below.
        bool cancelledFirst = false;
        bool popupStayed = false;
        bool clicked = false;
        ColorDialogDriver driver(
            [&](QColorDialog* d) {
                if (!QTest::qWaitForWindowExposed(d))
                    return;
                if (!ActivateForeignWindow())
                    return;
                // Here the cancellation comes while the dialog is still open, ahead of the notes
                // that OK adds.
                cancelledFirst = QTest::qWaitFor(
                    [&] {
                        return host->notes.size() == 3 &&
                               host->notes[2] == Note{PICKMSG_CANCELLED, 0x00808080u, kId};
                    },
                    5000);
                // Losing the focus must end neither the popup nor the dialog, or there would be no
                // OK button left to click.
                popupStayed = guard && guard->isVisible() && d->isVisible();
                d->setCurrentColor(QColor(0x12, 0x9A, 0xCD));
                // The dialog takes real pointer input: no grab holds the mouse.
                auto* box = d->findChild<QDialogButtonBox*>();
                QPushButton* ok = box ? box->button(QDialogButtonBox::Ok) : nullptr;
                if (ok)
                    clicked = ClickAt(ok->mapToGlobal(ok->rect().center()));
            },
            20000);
        QVERIFY(Xdo({"key", "Return"}));
        // The Return key is handled only when this wait runs the event loop. Five notes are due:
        // the three already checked by the driver, then closed and accepted.
        QTRY_VERIFY_WITH_TIMEOUT(driver.acted && host->notes.size() == 5, 15000);
        QVERIFY(!driver.watchdogFired);
        QVERIFY(cancelledFirst);
        QVERIFY(popupStayed);
        QVERIFY(clicked);
        // A COLORREF keeps red in its lowest byte, so QColor(0x12, 0x9A, 0xCD) becomes 0x00CD9A12.
        QCOMPARE(host->notes[3], (Note{PICKMSG_CLOSED, 0x00CD9A12u, kId}));
        QCOMPARE(host->notes[4], (Note{PICKMSG_ACCEPTED, 0x00CD9A12u, kId}));
        QCOMPARE(host->picker->m_color, COLORREF(0x00CD9A12u));
        QTRY_VERIFY(guard.isNull());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--foreign-window") {
        // Another program's window that takes the focus away.
        QWidget w;
        w.setWindowTitle(kForeignTitle);
        // Covers x 1200 to 1499 and y 700 to 899, so the clicks at (1500, 1000) fall below it and
        // do not activate it.
        w.setGeometry(1200, 700, 300, 200);
        w.show();
        return app.exec();
    }
    // Declared after the application, so its members are destroyed while the application still
    // exists.
    ColorPickerXvfbTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ColorPickerXvfbTest.moc"
