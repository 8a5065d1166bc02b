// SPDX-License-Identifier: GPL-3.0-or-later
// The view as an explorer, offscreen: wheel notches zoom about the point
// under the pointer as the engine's notch arithmetic does, notches made during a render are
// dropped, and Back and Forward walk the positions shown, from the menu, the keys and the mouse's
// side buttons.
#include "engine/Navigation.h"
#include "engine/SpotRecord.h"
#include "engine/ViewHistory.h"
#include "setscape/CommandIds.h"
#include "setscape/MainFrame.h"
#include "setscape/SetscapeView.h"

#include "testsupport/ViewGridCheck.h"
#include "testsupport/ViewerFrame.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <vector>

namespace {

using namespace view_test;

constexpr COLORREF kIn = 0x7F123456;
constexpr COLORREF kOut = 0x80ABCDEF;

void WriteSettingsFile()
{
    WriteViewerSettings(
        QStringLiteral("[General]\nIn%20Color=%1\nOut%20Color=%2\nForce%2024-bit=1\n"
                       "Zoom%20Rate=3\nMax%20Iterations=60\nWindow%20Size=400\n")
            .arg(kIn)
            .arg(kOut)
            .toLatin1());
}

quint64 EventNow()
{
    return EventClockNow(987654321);
}

// A wheel event of `delta` (angle, eighths of a degree) at view position
// `local`, stamped `time`.
QWheelEvent* MakeWheel(const CSetscapeView& view, QPointF local, int delta, quint64 time)
{
    auto* e = new QWheelEvent(local, view.mapToGlobal(local), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    e->setTimestamp(time);
    return e;
}

bool SamePositionAs(const RenderState& a, const RenderState& b)
{
    return SameBits(a.m_scale, b.m_scale) && SameBits(a.m_centerX, b.m_centerX) &&
           SameBits(a.m_centerY, b.m_centerY);
}

struct Notch {
    int delta;
    int x, y;
};

}  // namespace

Q_DECLARE_METATYPE(std::vector<Notch>)

class ExploreTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CMainFrame> OpenFrame() { return OpenViewerFrame(); }

    // Sends a wheel event at picture pixel `p`, stamped now.
    void Wheel(CSetscapeView& view, QPoint p, int delta)
    {
        QScopedPointer<QWheelEvent> e(
            MakeWheel(view, view.PictureRect().topLeft() + p, delta, EventNow() + 2));
        QApplication::sendEvent(&view, e.data());
    }

    void Click(CSetscapeView& view, Qt::MouseButton button, QPoint p)
    {
        QScopedPointer<QMouseEvent> e(MakeRelease(view, button, p, EventNow() + 2));
        QApplication::sendEvent(&view, e.data());
    }

    void VerifyPicture(const CSetscapeView& view)
    {
        const QString diff =
            CompareWithGrid(view.m_bitmap, QPoint(0, 0), LiteralGrid(StateOf(view)), view.m_size);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

private slots:
    void init() { WriteSettingsFile(); }

    void notchesZoomAboutThePixel_data()
    {
        QTest::addColumn<std::vector<Notch>>("notches");
        QTest::newRow("in") << std::vector<Notch>{{120, 300, 100}};
        QTest::newRow("out") << std::vector<Notch>{{-120, 300, 100}};
        QTest::newRow("in at (0,0)") << std::vector<Notch>{{120, 0, 0}};
        QTest::newRow("in at the far corner") << std::vector<Notch>{{120, 399, 399}};
        QTest::newRow("in, in, out")
            << std::vector<Notch>{{120, 300, 100}, {120, 123, 321}, {-120, 17, 390}};
    }

    // Each notch gives the engine's notch at that pixel, bit for bit, and
    // the literal grid of that state.
    void notchesZoomAboutThePixel()
    {
        QFETCH(std::vector<Notch>, notches);
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);

        // Before the first picture a notch draws the full view.
        Wheel(view, QPoint(37, 251), 120);
        QCOMPARE(renders.count(), 1);
        QVERIFY(!view.m_noPicture);
        QCOMPARE(view.m_scale, 2.0);
        QCOMPARE(view.m_centerX, 0.0);
        QCOMPARE(view.m_centerY, 0.0);

        RenderState expected = StateOf(view);
        for (const Notch& n : notches) {
            ApplyWheelNotch(expected, n.delta > 0 ? WheelNotch::Away : WheelNotch::Toward, n.x,
                            n.y);
            Wheel(view, QPoint(n.x, n.y), n.delta);
            QVERIFY(SamePositionAs(view, expected));
        }
        QCOMPARE(renders.count(), 1 + (int)notches.size());
        VerifyPicture(view);
    }

    // Touchpad deltas add up to notches; horizontal scrolling and the
    // sunken edge do nothing.
    void smallDeltasAndPlacesThatDoNothing()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        Click(view, Qt::LeftButton, QPoint(5, 5));
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
        RenderState expected = StateOf(view);

        for (int i = 0; i < 3; ++i)
            Wheel(view, QPoint(250, 50), 30);
        QCOMPARE(renders.count(), 0);
        Wheel(view, QPoint(250, 50), 30);
        QCOMPARE(renders.count(), 1);
        ApplyWheelNotch(expected, WheelNotch::Away, 250, 50);
        QVERIFY(SamePositionAs(view, expected));

        for (int i = 0; i < 5; ++i)
            Wheel(view, QPoint(60, 70), -24);
        QCOMPARE(renders.count(), 2);
        ApplyWheelNotch(expected, WheelNotch::Toward, 60, 70);
        QVERIFY(SamePositionAs(view, expected));

        // Horizontal only, and full notches over the sunken edge.
        QScopedPointer<QWheelEvent> sideways(new QWheelEvent(
            view.PictureRect().center(), view.mapToGlobal(view.PictureRect().center()), QPoint(),
            QPoint(120, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
        sideways->setTimestamp(EventNow() + 2);
        QApplication::sendEvent(&view, sideways.data());
        for (const QPointF edge : {QPointF(1, 1), QPointF(view.width() - 1, 100)}) {
            QScopedPointer<QWheelEvent> e(MakeWheel(view, edge, 120, EventNow() + 2));
            QApplication::sendEvent(&view, e.data());
        }
        QCOMPARE(renders.count(), 2);
        QVERIFY(SamePositionAs(view, expected));
    }

    // Notches queued while a render ran arrive after it: every one made
    // before it ended is dropped (not only the first), and one made after it
    // zooms. A release made during the render is still handled by its own
    // rule, and a notch during the render it starts is dropped too.
    void notchesMadeDuringARenderAreDropped()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        Click(view, Qt::LeftButton, QPoint(20, 20));
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);

        QTest::qSleep(30);
        const quint64 start = EventNow();
        QScopedPointer<QWheelEvent> trigger(
            MakeWheel(view, view.PictureRect().topLeft() + QPoint(300, 100), 120, start - 10));
        QApplication::sendEvent(&view, trigger.data());
        QCOMPARE(renders.count(), 1);
        RenderState expected = StateOf(view);

        const QPointF at = view.PictureRect().topLeft() + QPoint(200, 200);
        for (int i = 0; i < 6; ++i)
            QApplication::postEvent(&view, MakeWheel(view, at, i % 2 ? -120 : 120, start - 5));
        QCoreApplication::sendPostedEvents(&view);
        QCOMPARE(renders.count(), 1);
        QVERIFY(SamePositionAs(view, expected));

        // Two notches in one event made after the render: one zoom; the
        // second counts as made during that zoom's render.
        Wheel(view, QPoint(100, 300), 240);
        QCOMPARE(renders.count(), 2);
        ApplyWheelNotch(expected, WheelNotch::Away, 100, 300);
        QVERIFY(SamePositionAs(view, expected));
        Wheel(view, QPoint(100, 300), -120);
        QCOMPARE(renders.count(), 3);
        ApplyWheelNotch(expected, WheelNotch::Toward, 100, 300);
        QVERIFY(SamePositionAs(view, expected));
        VerifyPicture(view);
    }

    // Clicks, notches, Start/Restart and Load Spot add a position; Refresh
    // adds none. Back and Forward draw the positions again with the colours
    // and limit in force.
    void backAndForwardWalkTheMoves()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QAction* back = frame->Action(ID_VIEW_BACK);
        QAction* forward = frame->Action(ID_VIEW_FORWARD);
        QVERIFY(back && forward);
        QVERIFY(!back->isEnabled());
        QVERIFY(!forward->isEnabled());

        const QString spotPath = QDir::temp().filePath(QStringLiteral("explore-test.spt"));
        const SpotRecord spot{0.0625, -0.75, 0.125, 0x01A0B0C0, 0xFE1F8F3F, 150};
        {
            QFile f(spotPath);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            const auto bytes = EncodeSpotRecord(spot);
            f.write(reinterpret_cast<const char*>(bytes.data()), (qint64)bytes.size());
        }
        view.SetFileChooser([&](QWidget*, const FileDialogRequest&) { return spotPath; });

        std::vector<RenderState> shown;
        Click(view, Qt::RightButton, QPoint(10, 10));  // the full view
        shown.push_back(StateOf(view));
        frame->Action(ID_VIEW_RESTART)->trigger();  // the same position again
        Click(view, Qt::LeftButton, QPoint(300, 100));
        shown.push_back(StateOf(view));
        Wheel(view, QPoint(50, 60), 120);
        shown.push_back(StateOf(view));
        frame->Action(ID_VIEW_REFRESH)->trigger();
        Click(view, Qt::MiddleButton, QPoint(7, 300));
        shown.push_back(StateOf(view));
        Wheel(view, QPoint(390, 5), -120);
        shown.push_back(StateOf(view));
        frame->Action(ID_VIEW_RESTART)->trigger();
        shown.push_back(StateOf(view));
        frame->Action(ID_FILE_LOADSPOT)->trigger();
        shown.push_back(StateOf(view));
        QCOMPARE(view.History().Size(), shown.size());
        QVERIFY(back->isEnabled());
        QVERIFY(!forward->isEnabled());

        // Back to the first: each step draws the position with the spot's
        // colours and limit, which stay.
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
        for (int i = (int)shown.size() - 2; i >= 0; --i) {
            back->trigger();
            QVERIFY2(SamePositionAs(view, shown[(size_t)i]), qPrintable(QString::number(i)));
            QCOMPARE(view.m_inColor, spot.inColor);
            QCOMPARE(view.m_maxIter, spot.maxIter);
            QCOMPARE(forward->isEnabled(), true);
            QCOMPARE(back->isEnabled(), i > 0);
        }
        QCOMPARE(renders.count(), (int)shown.size() - 1);
        VerifyPicture(view);
        back->trigger();  // greyed: nothing
        QCOMPARE(renders.count(), (int)shown.size() - 1);

        forward->trigger();
        forward->trigger();
        QVERIFY(SamePositionAs(view, shown[2]));
        // Refresh adds nothing, so Forward still goes on.
        frame->Action(ID_VIEW_REFRESH)->trigger();
        QVERIFY(forward->isEnabled());

        // A new move drops the positions ahead.
        Click(view, Qt::LeftButton, QPoint(111, 222));
        QVERIFY(!forward->isEnabled());
        QCOMPARE(view.History().Size(), 4u);
        back->trigger();
        QVERIFY(SamePositionAs(view, shown[2]));
        QFile::remove(spotPath);
    }

    // Alt+Left and Alt+Right and the mouse's side buttons are Back and
    // Forward; before any move they do nothing.
    void keysAndSideButtons()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        CSetscapeView& view = frame->m_wndView;
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
        QTest::keyClick(frame.get(), Qt::Key_Left, Qt::AltModifier);
        Click(view, Qt::BackButton, QPoint(5, 5));
        QCOMPARE(renders.count(), 0);
        QVERIFY(view.m_noPicture);

        Click(view, Qt::LeftButton, QPoint(5, 5));
        const RenderState full = StateOf(view);
        Click(view, Qt::LeftButton, QPoint(300, 100));
        const RenderState zoomed = StateOf(view);
        QCOMPARE(renders.count(), 2);

        QTest::keyClick(frame.get(), Qt::Key_Left, Qt::AltModifier);
        QVERIFY(SamePositionAs(view, full));
        QTest::keyClick(frame.get(), Qt::Key_Right, Qt::AltModifier);
        QVERIFY(SamePositionAs(view, zoomed));
        Click(view, Qt::BackButton, QPoint(5, 5));
        QVERIFY(SamePositionAs(view, full));
        Click(view, Qt::ForwardButton, QPoint(399, 0));
        QVERIFY(SamePositionAs(view, zoomed));
        QCOMPARE(renders.count(), 6);
        VerifyPicture(view);
    }

    // A first picture drawn by Refresh was shown: the first move after it
    // can be taken back to it.
    void firstPictureByRefreshCanBeReturnedTo()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        frame->Action(ID_VIEW_REFRESH)->trigger();
        QVERIFY(view.History().Empty());
        QVERIFY(!frame->Action(ID_VIEW_BACK)->isEnabled());
        Click(view, Qt::LeftButton, QPoint(300, 100));
        QCOMPARE(view.History().Size(), 2u);
        frame->Action(ID_VIEW_BACK)->trigger();
        QCOMPARE(view.m_scale, 2.0);
        QCOMPARE(view.m_centerX, 0.0);
        QCOMPARE(view.m_centerY, 0.0);
    }
};

QTEST_MAIN(ExploreTest)
#include "ExploreTest.moc"
