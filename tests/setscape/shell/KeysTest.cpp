// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's navigation keys, offscreen: each key saves exactly the spot
// the release it stands for saves, keys that are not navigation keys do
// nothing, and presses made while a render ran (auto-repeats too) are
// dropped while later ones are handled.
#include "engine/Navigation.h"
#include "setscape/KeyClick.h"
#include "setscape/MainFrame.h"
#include "setscape/SetscapeView.h"

#include "testsupport/ViewerFrame.h"
#include "testsupport/ViewerTestMain.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using namespace view_test;

// An odd size: m_halfSize is m_size / 2 truncated and a quarter is 99.
constexpr int kSize = 397;
// The truncated half is 198. The arrow-key rows below therefore aim at 198 - 99 = 99 and 198 + 99
// = 297, both inside the pixel range 0 to 396.
constexpr int kHalf = kSize / 2;
constexpr int kQuarter = kSize / 4;

// Has to run before a frame is opened, since the view takes its colours, zoom rate, iteration
// limit and size from this file.
void WriteSettingsFile()
{
    // QString::arg fills the lowest-numbered marker first and reads at most two digits, so the %20
    // escapes count as marker 20. The three arg calls use up %1 to %3 and leave the escapes alone;
    // %20 is how QSettings writes a space in an INI key.
    WriteViewerSettings(QStringLiteral("[General]\nIn%20Color=%1\nOut%20Color=%2\n"
                                       "Force%2024-bit=1\nZoom%20Rate=3\nMax%20Iterations=60\n"
                                       "Window%20Size=%3\n")
                            .arg(0x7F123456u)
                            .arg(0x80ABCDEFu)
                            .arg(kSize)
                            .toLatin1());
}

// Source of the stamps on the presses and releases sent here, so that they can be compared with
// each other and shifted by a few milliseconds.
quint64 EventNow()
{
    return EventClockNow(555555555);
}

// The caller owns the event: those passed to sendEvent are held in a QScopedPointer, those passed
// to postEvent belong to Qt's queue from then on. The text is left empty, so the view can
// recognise a key by its code and modifiers alone.
QKeyEvent* MakeKey(int key, Qt::KeyboardModifiers modifiers, quint64 time, bool autoRepeat = false)
{
    auto* e = new QKeyEvent(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    e->setTimestamp(time);
    return e;
}

}  // namespace

class KeysTest : public QObject {
    Q_OBJECT

private:
    // Holds the saved spot files. It is shared by all rows, and a later row writes the same file
    // names again.
    QTemporaryDir m_dir;

    // Sends a release with no press before it, because the view navigates on the release. The
    // stamp lies 2 ms ahead so that it falls after the end of the previous render even when the
    // clocks round differently.
    void Release(CSetscapeView& view, Qt::MouseButton button, QPoint p)
    {
        QScopedPointer<QMouseEvent> e(MakeRelease(view, button, p, EventNow() + 2));
        QApplication::sendEvent(&view, e.data());
    }

    // Sends a press of `key` to the application's focus widget, stamped now.
    void Press(int key, Qt::KeyboardModifiers modifiers)
    {
        QScopedPointer<QKeyEvent> e(MakeKey(key, modifiers, EventNow() + 2));
        // Goes through the focus widget rather than straight to the view, so a frame that left the
        // focus elsewhere would fail the test.
        QApplication::sendEvent(QApplication::focusWidget(), e.data());
    }

    // The bytes of the spot `view` saves now.
    QByteArray SavedSpot(CSetscapeView& view, const QString& name)
    {
        const QString path = m_dir.filePath(name);
        view.SetFileChooser([&](QWidget*, const FileDialogRequest&) { return path; });
        // Runs the command's handler directly; the chooser set above answers with the path, so no
        // dialog opens.
        view.OnFileSaveSpot();
        QFile file(path);
        // A file that cannot be opened gives an empty array, which the caller's size check turns
        // into a failure.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A frame with the keyboard focus, after `moves` releases (none: no
    // picture yet).
    std::unique_ptr<CMainFrame> FrameAfter(int moves)
    {
        // Qt reports a focus widget only for an active window, and Press depends on that widget.
        auto frame = OpenViewerFrame(FrameReady::Active);
        // QVERIFY returns without a value and so cannot be used here; the callers check for null
        // instead.
        if (!frame)
            return nullptr;
        CSetscapeView& view = frame->m_wndView;
        if (moves > 0)
            Release(view, Qt::LeftButton, QPoint(5, 5));
        // The first release merely drew the full view. This one zooms in off centre, with
        // different x and y, so that a swapped axis or a lost centre would show in the spot.
        if (moves > 1)
            Release(view, Qt::LeftButton, QPoint(300, 100));
        return frame;
    }

private slots:
    // When initTestCase fails, Qt Test skips the remaining tests, so none of them runs without a
    // folder to save in.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init() { WriteSettingsFile(); }

    // Each row pairs a key with the button and pixel of the release it stands for. The last column
    // is the number of releases sent before it.
    void keysAreTheirReleases_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("moves");
        // Qt Test expects the streamed value to have exactly the column's type, hence this flags
        // object instead of the bare enumerator and the int casts on the keys.
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        QTest::newRow("+") << (int)Qt::Key_Plus << none << Qt::LeftButton << QPoint(kHalf, kHalf)
                           << 2;
        // On many keyboard layouts + is typed with Shift, so Shift has to be accepted here
        // although it is refused with the arrows.
        QTest::newRow("Shift++") << (int)Qt::Key_Plus << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << Qt::LeftButton << QPoint(kHalf, kHalf) << 2;
        QTest::newRow("keypad +") << (int)Qt::Key_Plus << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << Qt::LeftButton << QPoint(kHalf, kHalf) << 2;
        QTest::newRow("-") << (int)Qt::Key_Minus << none << Qt::RightButton << QPoint(kHalf, kHalf)
                           << 2;
        QTest::newRow("keypad -") << (int)Qt::Key_Minus << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << Qt::RightButton << QPoint(kHalf, kHalf) << 2;
        // A middle release makes its pixel the new centre, so Left aims a quarter of the picture
        // left of the middle, at (99, 198).
        QTest::newRow("Left") << (int)Qt::Key_Left << none << Qt::MiddleButton
                              << QPoint(kHalf - kQuarter, kHalf) << 2;
        QTest::newRow("Right") << (int)Qt::Key_Right << none << Qt::MiddleButton
                               << QPoint(kHalf + kQuarter, kHalf) << 2;
        // Pixel rows count downwards, so Up is the smaller y: (198, 99).
        QTest::newRow("Up") << (int)Qt::Key_Up << none << Qt::MiddleButton
                            << QPoint(kHalf, kHalf - kQuarter) << 2;
        QTest::newRow("Down") << (int)Qt::Key_Down << none << Qt::MiddleButton
                              << QPoint(kHalf, kHalf + kQuarter) << 2;
        QTest::newRow("keypad Up") << (int)Qt::Key_Up << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                   << Qt::MiddleButton << QPoint(kHalf, kHalf - kQuarter) << 2;
        // On the black window a key draws the full view, as a release does.
        QTest::newRow("+ before a picture")
            << (int)Qt::Key_Plus << none << Qt::LeftButton << QPoint(kHalf, kHalf) << 0;
        QTest::newRow("Left on the full view") << (int)Qt::Key_Left << none << Qt::MiddleButton
                                               << QPoint(kHalf - kQuarter, kHalf) << 1;
    }

    // The key, sent to the focus widget, saves the spot bytes of the release
    // at its pixel, and draws once.
    void keysAreTheirReleases()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, at);
        QFETCH(int, moves);

        // The release and the key get a frame each, both brought to the same state, because the
        // first navigation changes the view it is sent to.
        auto clicked = FrameAfter(moves);
        QVERIFY(clicked);
        Release(clicked->m_wndView, button, at);
        const QByteArray want = SavedSpot(clicked->m_wndView, QStringLiteral("click.spt"));
        // Makes sure that a spot was really written; otherwise two missing files would compare as
        // equal.
        QCOMPARE(want.size(), 40);
        // Closed before the second frame opens, so that the two do not compete for the focus.
        clicked.reset();

        auto keyed = FrameAfter(moves);
        QVERIFY(keyed);
        CSetscapeView& view = keyed->m_wndView;
        QCOMPARE(QApplication::focusWidget(), &view);
        // Created after the preparing releases, so their renders are not counted.
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
        Press(key, modifiers);
        QCOMPARE(renders.count(), 1);
        QCOMPARE(SavedSpot(view, QStringLiteral("key.spt")).toHex(), want.toHex());
    }

    void otherKeysDoNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Ctrl++") << (int)Qt::Key_Plus << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Alt+-") << (int)Qt::Key_Minus << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Ctrl+Left")
            << (int)Qt::Key_Left << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Shift+Up") << (int)Qt::Key_Up << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Meta+Down") << (int)Qt::Key_Down << Qt::KeyboardModifiers(Qt::MetaModifier);
        // Shares its key with + on some layouts, yet without Shift it must not zoom.
        QTest::newRow("=") << (int)Qt::Key_Equal << Qt::KeyboardModifiers(Qt::NoModifier);
        QTest::newRow("Space") << (int)Qt::Key_Space << Qt::KeyboardModifiers(Qt::NoModifier);
    }

    void otherKeysDoNothing()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        // Starts from a zoomed view, where a stray zoom or move would alter the saved spot.
        auto frame = FrameAfter(2);
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        const QByteArray before = SavedSpot(view, QStringLiteral("before.spt"));
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
        QScopedPointer<QKeyEvent> e(MakeKey(key, modifiers, EventNow() + 2));
        QApplication::sendEvent(&view, e.data());
        QCOMPARE(renders.count(), 0);
        // Qt creates events as accepted, so a cleared flag shows that the key was passed on and
        // stays available to others.
        QVERIFY(!e->isAccepted());
        QCOMPARE(SavedSpot(view, QStringLiteral("after.spt")).toHex(), before.toHex());
    }

    // Presses queued while a render ran arrive after it: every one made
    // before it ended is dropped, auto-repeats as well, and a press made
    // after it moves the view. A press without a time stamp is never taken
    // for one made during a render.
    void keysMadeDuringARenderAreDropped()
    {
        auto frame = FrameAfter(1);
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
        // The trigger is stamped after the last render ended.
        const quint64 mark = EventNow();
        // Leaves a gap after the first render. With mark at 1000, start is at least 1030 and the
        // trigger's stamp at least 1020, later than that render's end.
        QVERIFY(QTest::qWaitFor([&] { return EventNow() >= mark + 30; }, 5000));
        const quint64 start = EventNow();
        // Stamped 10 ms before it is handled, which makes the span under test at least that long
        // however fast the render is.
        QScopedPointer<QKeyEvent> trigger(MakeKey(Qt::Key_Plus, Qt::NoModifier, start - 10));
        QApplication::sendEvent(&view, trigger.data());
        QCOMPARE(renders.count(), 1);
        const QByteArray afterTrigger = SavedSpot(view, QStringLiteral("trigger.spt"));

        const int keys[] = {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Left, Qt::Key_Down};
        // Eight presses, each key twice, stamped start - 5 to start - 3 and so inside the span.
        // The first is a plain press, the other seven are auto-repeats. Releases lose one per
        // button, but here the second press of a key must go as well.
        for (int i = 0; i < 8; ++i)
            QApplication::postEvent(&view,
                                    MakeKey(keys[i % 4], Qt::NoModifier, start - 5 + i % 3, i > 0));
        QCoreApplication::sendPostedEvents(&view);
        QCOMPARE(renders.count(), 1);
        QCOMPARE(SavedSpot(view, QStringLiteral("queued.spt")).toHex(), afterTrigger.toHex());

        // Made after the render: handled, and an auto-repeat as well.
        RenderState expected = view;
        QScopedPointer<QKeyEvent> later(MakeKey(Qt::Key_Right, Qt::NoModifier, EventNow() + 2));
        QApplication::sendEvent(&view, later.data());
        QCOMPARE(renders.count(), 2);
        // The engine's own click serves as the model: the Right key equals a middle click at (297,
        // 198).
        ApplyClick(expected, MouseButton::Middle, kHalf + kQuarter, kHalf);
        QScopedPointer<QKeyEvent> repeat(MakeKey(Qt::Key_Up, Qt::NoModifier, EventNow() + 2, true));
        QApplication::sendEvent(&view, repeat.data());
        QCOMPARE(renders.count(), 3);
        ApplyClick(expected, MouseButton::Middle, kHalf, kHalf - kQuarter);
        // A stamp of 0 would look older than the render's end if it were compared like the others.
        QScopedPointer<QKeyEvent> unstamped(MakeKey(Qt::Key_Minus, Qt::NoModifier, 0));
        QApplication::sendEvent(&view, unstamped.data());
        QCOMPARE(renders.count(), 4);
        ApplyClick(expected, MouseButton::Right, kHalf, kHalf);
        QCOMPARE(view.m_scale, expected.m_scale);
        QCOMPARE(view.m_centerX, expected.m_centerX);
        QCOMPARE(view.m_centerY, expected.m_centerY);
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in this source file and
// not in a header.
int main(int argc, char** argv)
{
    return RunViewerTest<KeysTest>(argc, argv, "keys-tests");
}

#include "KeysTest.moc"
