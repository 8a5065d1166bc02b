// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's frame and view as real widgets (offscreen), with their settings
// read from a real settings file and every picture checked against the
// engine's literal grid.
#include "common/AboutDlg.h"
#include "engine/Grid.h"
#include "engine/Navigation.h"
#include "engine/RenderState.h"
#include "setscape/CommandIds.h"
#include "setscape/MainFrame.h"
#include "setscape/ReleaseDrop.h"
#include "setscape/SetscapeApp.h"
#include "setscape/SetscapeView.h"

#include "testsupport/ViewGridCheck.h"
#include "testsupport/ViewerFrame.h"
#include "testsupport/ViewerTestMain.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <bit>
#include <memory>
#include <vector>

namespace {

using namespace view_test;

// Asymmetric colours with the high byte set: a red/blue swap or a lost high
// byte changes the picture.
constexpr COLORREF kIn = 0x7F123456;
// The top bit is set, so the value does not fit a signed 32-bit integer. It has to be written and
// read back as unsigned.
constexpr COLORREF kOut = 0x80ABCDEF;

// Tests fill this by position, as in {kIn, kOut, 0, 7, 33, 250}, so the order of the fields
// matters. The defaults are what init writes before every test.
struct StoredSettings {
    quint32 inColor = kIn;
    quint32 outColor = kOut;
    quint32 force24 = 1;
    quint32 zoomRate = 3;
    quint32 maxIter = 60;
    quint32 windowSize = 400;
};

// Takes effect for views created afterwards; a test that needs other values calls it again before
// opening its frame.
void WriteSettingsFile(const StoredSettings& s)
{
    // The six arg calls replace %1 to %6, lowest number first. The %20 escapes count as marker 20
    // and survive; a marker takes two digits at most, so Force%2024-bit is read as %20 followed by
    // 24.
    WriteViewerSettings(
        QStringLiteral("[General]\nIn%20Color=%1\nOut%20Color=%2\nForce%2024-bit=%3\n"
                       "Zoom%20Rate=%4\nMax%20Iterations=%5\nWindow%20Size=%6\n")
            .arg(s.inColor)
            .arg(s.outColor)
            .arg(s.force24)
            .arg(s.zoomRate)
            .arg(s.maxIter)
            .arg(s.windowSize)
            .toLatin1());
}

// Translates the engine's button for Qt, so that one Click can drive both the model and the
// widget.
Qt::MouseButton QtButton(MouseButton b)
{
    switch (b) {
    case MouseButton::Left: return Qt::LeftButton;
    case MouseButton::Right: return Qt::RightButton;
    case MouseButton::Middle: return Qt::MiddleButton;
    }
    // Not reached for the three buttons. It stands outside the switch so that a compiler can still
    // warn about an enumerator without a case.
    return Qt::NoButton;
}

// A click in picture pixels, 0 to m_size - 1, as ApplyClick takes them. ClickPicture adds the
// offset of the view's edge.
struct Click {
    MouseButton button;
    int x;
    int y;
};

quint64 EventNow()
{
    return EventClockNow(123456789);
}

}  // namespace

// Lets a vector of clicks be a test data column. The macro has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<Click>)

class ShellTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CMainFrame> OpenFrame() { return OpenViewerFrame(); }

    // The view has an edge 2 pixels wide, so picture pixel (0, 0) is widget position (2, 2).
    // QTest::mouseClick sends both the press and the release.
    void ClickPicture(CSetscapeView& view, Qt::MouseButton button, QPoint p)
    {
        QTest::mouseClick(&view, button, Qt::NoModifier, view.PictureRect().topLeft() + p);
    }

    // The picture and what the window shows both equal the literal grid of
    // the view's state.
    void VerifyPictureShowsState(CSetscapeView& view)
    {
        const auto grid = LiteralGrid(StateOf(view));
        // CompareWithGrid answers with an empty string when everything matches, otherwise with
        // text that goes into the failure message.
        const QString inBitmap = CompareWithGrid(view.m_bitmap, QPoint(0, 0), grid, view.m_size);
        QVERIFY2(inBitmap.isEmpty(), qPrintable(QStringLiteral("m_bitmap: ") + inBitmap));
        // grab() makes the view paint itself afresh into an image, which tests the paint code
        // apart from the bitmap. The picture starts at PictureRect's corner there, not at (0, 0).
        const QString painted =
            CompareWithGrid(view.grab().toImage(), view.PictureRect().topLeft(), grid, view.m_size);
        QVERIFY2(painted.isEmpty(), qPrintable(QStringLiteral("painted: ") + painted));
        // What the window shows already, with no event processed since the
        // render: the render's own repaint put it there.
        QWidget* window = view.window();
        const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
        // The grabbed image covers the whole window with its menu bar, so the picture's corner is
        // mapped from the view to the window first.
        const QString onScreen = CompareWithGrid(
            shown, view.mapTo(window, view.PictureRect().topLeft()), grid, view.m_size);
        QVERIFY2(onScreen.isEmpty(), qPrintable(QStringLiteral("on screen: ") + onScreen));
    }

private slots:
    // Qt Test calls this before every test function and every data row. Clearing the opener
    // matters because the about box test installs one that refers to its own local variables.
    void init()
    {
        WriteSettingsFile({});
        CHyperLink::SetOpener({});
    }

    void settingsComeFromTheFile()
    {
        // Differs from the defaults in the last four values, so a view that ignored the file would
        // be noticed.
        WriteSettingsFile({kIn, kOut, 0, 7, 33, 250});
        // A view without a frame is enough, as the settings are read when it is constructed.
        CSetscapeView view;
        QCOMPARE(view.m_inColor, kIn);
        QCOMPARE(view.m_outColor, kOut);
        QCOMPARE(view.m_force24, 0);
        QCOMPARE(view.m_zoomRate, 7);
        QCOMPARE(view.m_maxIter, 33);
        QCOMPARE(view.m_size, 250);
        QCOMPARE(view.m_halfSize, 125);
        QVERIFY(view.m_noPicture);
        const RenderState state = StateOf(view);
        // The colour steps are derived values. Recomputing them on a copy and comparing shows that
        // the view worked them out while loading, before any render.
        RenderState expected = state;
        UpdateColorSteps(expected);
        // QCOMPARE allows doubles a small relative difference; SameBits does not, and so catches a
        // calculation done in another order.
        QVERIFY(SameBits(state.m_stepR, expected.m_stepR));
        QVERIFY(SameBits(state.m_stepG, expected.m_stepG));
        QVERIFY(SameBits(state.m_stepB, expected.m_stepB));
    }

    void blackUntilTheFirstRender()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
        // The bitmap exists at its full size before anything is drawn, so painting has something
        // to copy.
        QCOMPARE(view.m_bitmap.size(), QSize(400, 400));
        QCOMPARE(view.m_bitmap.format(), QImage::Format_RGB32);
        const std::vector<COLORREF> black(400 * 400, 0);
        QCOMPARE(CompareWithGrid(view.m_bitmap, QPoint(0, 0), black, 400), QString());
        // Painting copies the black picture, repeatedly, and never renders.
        for (int i = 0; i < 2; ++i) {
            view.repaint();
            QCOMPARE(
                CompareWithGrid(view.grab().toImage(), view.PictureRect().topLeft(), black, 400),
                QString());
        }
        // The signal comes once per render, so a count of 0 means that neither repaint() nor
        // grab() started one.
        QCOMPARE(renders.count(), 0);
        QVERIFY(view.m_noPicture);
    }

    void clicksNavigateAsTheEngineSays_data()
    {
        QTest::addColumn<std::vector<Click>>("clicks");
        using B = MouseButton;
        // The test draws the full view before the row's clicks, so every row starts at scale 2
        // with the centre at (0, 0).
        QTest::newRow("left") << std::vector<Click>{{B::Left, 300, 100}};
        QTest::newRow("right") << std::vector<Click>{{B::Right, 300, 100}};
        QTest::newRow("middle") << std::vector<Click>{{B::Middle, 300, 100}};
        QTest::newRow("left at the corner (0,0)") << std::vector<Click>{{B::Left, 0, 0}};
        // 399 is the last pixel of a 400-pixel picture; together with (0, 0) it covers both ends
        // of the range.
        QTest::newRow("left at the far corner") << std::vector<Click>{{B::Left, 399, 399}};
        // From the second click on, the result depends on the scale and centre left by the one
        // before, so a wrong step carries over into the next comparison.
        QTest::newRow("left, left") << std::vector<Click>{{B::Left, 300, 100}, {B::Left, 123, 321}};
        QTest::newRow("left, middle at x 1")
            << std::vector<Click>{{B::Left, 300, 100}, {B::Middle, 1, 200}};
        QTest::newRow("right, left, middle")
            << std::vector<Click>{{B::Right, 17, 390}, {B::Left, 222, 5}, {B::Middle, 399, 0}};
    }

    void clicksNavigateAsTheEngineSays()
    {
        QFETCH(std::vector<Click>, clicks);
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);

        // The wait cursor is up while the render runs, and down after it.
        QList<bool> waitCursorUp;
        // The connection is direct, so the lambda runs inside the emission and sees the cursor as
        // it is at that moment. Reading it after the click would be too late.
        connect(&view, &CSetscapeView::commandStatesChanged, this, [&] {
            const QCursor* c = QGuiApplication::overrideCursor();
            waitCursorUp << (c && c->shape() == Qt::WaitCursor);
        });

        // The first click draws the full view whatever the button and place.
        ClickPicture(view, Qt::RightButton, QPoint(37, 251));
        // One entry that is true: the signal came once, and the wait cursor was still up.
        QCOMPARE(waitCursorUp, QList<bool>{true});
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(renders.count(), 1);
        QVERIFY(!view.m_noPicture);
        // The full view has scale 2 and centre (0, 0), although the click was a right one well
        // away from the middle.
        QCOMPARE(view.m_scale, 2.0);
        QCOMPARE(view.m_centerX, 0.0);
        QCOMPARE(view.m_centerY, 0.0);
        VerifyPictureShowsState(view);

        // Copied from the view after the first render, so the model shares its size, zoom rate and
        // colours and differs only if the navigation does.
        RenderState expected = StateOf(view);
        for (const Click& c : clicks) {
            ApplyClick(expected, c.button, c.x, c.y);
            ClickPicture(view, QtButton(c.button), QPoint(c.x, c.y));
            // Compared after every click, so that a failure stops at the click that caused it. The
            // picture itself is checked once, after the last click.
            QVERIFY(SameBits(view.m_scale, expected.m_scale));
            QVERIFY(SameBits(view.m_centerX, expected.m_centerX));
            QVERIFY(SameBits(view.m_centerY, expected.m_centerY));
        }
        QCOMPARE(renders.count(), 1 + (int)clicks.size());
        VerifyPictureShowsState(view);
    }

    void leftClickMatchesTheWorkedExample()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        // Draws the full view and nothing more; the position (50, 50) does not move the centre.
        ClickPicture(view, Qt::LeftButton, QPoint(50, 50));
        ClickPicture(view, Qt::LeftButton, QPoint(300, 100));
        // With half the size 200 and scale 2, x moves by (300 - 200) / 200 * 2 = 1 and y by (200 -
        // 100) / 200 * 2 = 1, as y grows upwards. The scale is then divided by the zoom rate: 2 /
        // 3.
        QCOMPARE(view.m_scale, 0.6666666666666666);
        QCOMPARE(view.m_centerX, 1.0);
        QCOMPARE(view.m_centerY, 1.0);
        ClickPicture(view, Qt::LeftButton, QPoint(123, 321));
        // Starting from 2/3: x is 1 + (123 - 200) / 200 * 2/3 = 0.7433, y is 1 + (200 - 321) / 200
        // * 2/3 = 0.5967, and the scale becomes 2/9. The offsets use the scale from before the
        // zoom.
        QCOMPARE(view.m_scale, 0.2222222222222222);
        QCOMPARE(view.m_centerX, 0.7433333333333334);
        QCOMPARE(view.m_centerY, 0.5966666666666666);
    }

    void releasesOutsideThePictureAreIgnored()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        // Draws the first picture, since otherwise an ignored release could not be told from one
        // that merely draws the full view.
        ClickPicture(view, Qt::LeftButton, QPoint(200, 200));
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
        const RenderState before = StateOf(view);
        // The press lands inside the picture each time, which leaves the place of the release as
        // the one reason to ignore it.
        const QPoint inside = view.PictureRect().topLeft() + QPoint(10, 10);
        // On the sunken edge, beyond the right and bottom edges, far outside.
        for (const QPoint outside :
             {QPoint(1, 1), QPoint(view.width() - 1, 100), QPoint(100, view.height() - 2),
              QPoint(-40, 30), QPoint(900, 900)}) {
            QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, inside);
            QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, outside);
        }
        QCOMPARE(renders.count(), 0);
        QCOMPARE(view.m_scale, before.m_scale);
        QCOMPARE(view.m_centerX, before.m_centerX);
        // The last pixel row and column are still the picture.
        ClickPicture(view, Qt::MiddleButton, QPoint(399, 399));
        // Also shows that the ignored releases left nothing behind that would swallow the next
        // real click.
        QCOMPARE(renders.count(), 1);
    }

    // Releases queued while a render ran arrive after it: of those made
    // before it ended exactly one of each button is dropped, further ones
    // are new clicks, and a release made after it is always a click.
    void releasesMadeDuringARender()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);

        // Built by hand because QTest's mouse functions give no control over the time stamp, on
        // which this test rests. sendEvent leaves the event with the caller.
        QScopedPointer<QMouseEvent> first(
            MakeRelease(view, Qt::LeftButton, QPoint(20, 20), EventNow()));
        QApplication::sendEvent(&view, first.data());
        QCOMPARE(renders.count(), 1);

        // A click whose render is the span under test, made 10 ms before it
        // is handled; the first click's render has long ended by then.
        QTest::qSleep(30);
        // After the 30 ms pause, start - 10 is still at least 20 ms later than the end of the
        // first render, so the trigger is not dropped itself.
        const quint64 start = EventNow();
        QScopedPointer<QMouseEvent> trigger(
            MakeRelease(view, Qt::LeftButton, QPoint(300, 100), start - 10));
        QApplication::sendEvent(&view, trigger.data());
        QCOMPARE(renders.count(), 2);
        RenderState expected = StateOf(view);

        // Made during that render's span: two lefts, a right and a middle.
        // The first of each button is dropped, the second left is a click
        // with its own render.
        const quint64 during = start - 5;
        // Half way between the trigger's stamp and the moment it was handled. The stamp is
        // therefore inside the span whatever the speed of the machine, with no need for a slow
        // render. postEvent takes over the event.
        QApplication::postEvent(&view, MakeRelease(view, Qt::LeftButton, QPoint(10, 390), during));
        QApplication::postEvent(&view, MakeRelease(view, Qt::LeftButton, QPoint(250, 60), during));
        QApplication::postEvent(&view, MakeRelease(view, Qt::RightButton, QPoint(5, 5), during));
        QApplication::postEvent(&view, MakeRelease(view, Qt::MiddleButton, QPoint(7, 7), during));
        // Delivers the four in the order posted. The second left renders before the right and the
        // middle arrive, and these must still be dropped after that newer render.
        QCoreApplication::sendPostedEvents(&view);
        ApplyClick(expected, MouseButton::Left, 250, 60);
        // Three renders: the first click, the trigger and the second left.
        QCOMPARE(renders.count(), 3);
        QVERIFY(SameBits(view.m_scale, expected.m_scale));
        QVERIFY(SameBits(view.m_centerX, expected.m_centerX));
        QVERIFY(SameBits(view.m_centerY, expected.m_centerY));

        // Made after the last render ended (2 ms beyond what this test saw,
        // for the rounding of the two clocks): each is handled.
        const Click after[] = {{MouseButton::Right, 333, 44},
                               {MouseButton::Middle, 12, 300},
                               {MouseButton::Left, 200, 201},
                               {MouseButton::Left, 199, 200}};
        for (const Click& c : after) {
            // Posted and delivered one at a time, with the stamp taken anew for each. Stamps taken
            // before the loop would fall into the renders of the earlier clicks.
            QApplication::postEvent(
                &view, MakeRelease(view, QtButton(c.button), QPoint(c.x, c.y), EventNow() + 2));
            QCoreApplication::sendPostedEvents(&view);
            ApplyClick(expected, c.button, c.x, c.y);
        }
        QCOMPARE(renders.count(), 3 + (int)std::size(after));
        QVERIFY(SameBits(view.m_scale, expected.m_scale));
        QVERIFY(SameBits(view.m_centerX, expected.m_centerX));
        QVERIFY(SameBits(view.m_centerY, expected.m_centerY));
        VerifyPictureShowsState(view);
    }

    // A release made once the render's picture is on the screen is a click,
    // also when the program is slow to come back from showing it: the user
    // (or a script watching the screen) may answer the picture at once.
    void releaseMadeOnceThePictureIsShownIsAClick()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
        QScopedPointer<QMouseEvent> first(
            MakeRelease(view, Qt::LeftButton, QPoint(20, 20), EventNow()));
        QApplication::sendEvent(&view, first.data());
        QCOMPARE(renders.count(), 1);

        // The render's own repaint stands for the picture reaching the
        // screen; the program then loses the processor for 50 ms.
        struct SlowAfterShowing : QObject {
            // Zero means that no paint has been seen yet. Later paints leave the time alone and do
            // not sleep again.
            quint64 shownAt = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint && shownAt == 0) {
                    shownAt = EventNow();
                    // The pause makes the moment of showing and the return from the render clearly
                    // different, so the two can be told apart as the end of the span.
                    QTest::qSleep(50);
                }
                // Not filtered out: the view still receives its paint event.
                return false;
            }
        } slow;
        view.installEventFilter(&slow);
        QScopedPointer<QMouseEvent> trigger(
            MakeRelease(view, Qt::LeftButton, QPoint(300, 100), EventNow()));
        QApplication::sendEvent(&view, trigger.data());
        // Removed before the answer is sent, so that its repaint is not observed.
        view.removeEventFilter(&slow);
        QCOMPARE(renders.count(), 2);
        // Without a recorded paint the answer's stamp would be 5, and the result would say nothing
        // about the showing.
        QVERIFY(slow.shownAt != 0);
        RenderState expected = StateOf(view);

        // If the picture was shown at 1000, the trigger returned at 1050 or later and this release
        // is stamped 1005. It counts as a click only if the span ends at the showing and not at
        // the return.
        QScopedPointer<QMouseEvent> answer(
            MakeRelease(view, Qt::LeftButton, QPoint(150, 200), slow.shownAt + 5));
        QApplication::sendEvent(&view, answer.data());
        QCOMPARE(renders.count(), 3);
        ApplyClick(expected, MouseButton::Left, 150, 200);
        QVERIFY(SameBits(view.m_scale, expected.m_scale));
        QVERIFY(SameBits(view.m_centerX, expected.m_centerX));
        QVERIFY(SameBits(view.m_centerY, expected.m_centerY));
    }

    // Rows for EventClock and ReleaseDropper alone, without a window: an event time, the local
    // time at which it arrived, the time of a release, and whether that release is dropped.
    void eventClockAndDropper_data()
    {
        QTest::addColumn<quint32>("eventTime");
        QTest::addColumn<qint64>("localMs");
        QTest::addColumn<quint32>("releaseTime");
        QTest::addColumn<bool>("dropped");
        // The render ends 500 ms of local time after the event it started
        // from; the end is estimated 1 ms early for the rounding of both clocks.
        QTest::newRow("at the start") << 1000u << qint64(10) << 1000u << true;
        // The end is 1000 + 500 - 1 = 1499. 1498 lies before it and is dropped, while 1499 itself
        // already counts as after the render.
        QTest::newRow("just before the end") << 1000u << qint64(10) << 1498u << true;
        QTest::newRow("at the end") << 1000u << qint64(10) << 1499u << false;
        QTest::newRow("after the end") << 1000u << qint64(10) << 1600u << false;
        // The end is 0xFFFFFF00 + 499, which wraps to 0xF3. The release at 0x10 is before that,
        // although it is a far smaller number than the event time.
        QTest::newRow("across the 32-bit wrap, inside")
            << 0xFFFFFF00u << qint64(10) << 0x00000010u << true;
        // Exactly the wrapped end, and so no longer inside the render.
        QTest::newRow("across the 32-bit wrap, after")
            << 0xFFFFFF00u << qint64(10) << 0x000000F3u << false;
        // The local time needs 64 bits. With the end at 77 + 499 = 576, the release at 500 is
        // dropped; a local time cut to 32 bits must not upset this.
        QTest::newRow("local clock beyond 32 bits") << 77u << qint64(0x100000005) << 500u << true;
        // The end is 499. Read as a time before it, the release would lie more than half the
        // 32-bit range back, so it is taken as later and kept.
        QTest::newRow("long before the end: a wrapped clock")
            << 0u << qint64(0) << 0x80000000u << false;
    }

    void eventClockAndDropper()
    {
        QFETCH(quint32, eventTime);
        QFETCH(qint64, localMs);
        QFETCH(quint32, releaseTime);
        QFETCH(bool, dropped);
        EventClock clock;
        // Before the first event there is nothing to relate the two clocks, and Now gives no
        // value.
        QVERIFY(!clock.Now(localMs));
        // Ties the event clock to the local one: at local time localMs the event clock read at
        // least eventTime.
        clock.Observe(eventTime, localMs);
        // A late-delivered event does not move the estimate.
        clock.Observe(eventTime + 5, localMs + 300);
        // The late event pointed to an offset 295 ms smaller. Had it been adopted, the end would
        // come out far too early and releases made during the render would pass as clicks.
        const auto end = clock.Now(localMs + 500);
        QVERIFY(end);
        // 500 ms of local time less the 1 ms margin. The sum is unsigned and wraps in the same way
        // as the event clock does.
        QCOMPARE(*end, eventTime + 499);
        ReleaseDropper dropper;
        dropper.RenderEnded(*end);
        QCOMPARE(dropper.TakeRelease(MouseButton::Left, releaseTime), dropped);
        // One release of a button is dropped per render, so the same release offered again is a
        // click in every row.
        QCOMPARE(dropper.TakeRelease(MouseButton::Left, releaseTime), false);
        // The right button has its own count, which the left one did not use up.
        QCOMPARE(dropper.TakeRelease(MouseButton::Right, releaseTime), dropped);
    }

    void eventClockRestarts()
    {
        EventClock clock;
        // Event time less local time is 899900 here. The clock keeps such an offset and adds it to
        // the local time when asked for Now.
        clock.Observe(900000, 100);
        clock.Observe(1000, 200);  // a new event clock: far behind the old one
        // The new offset is 1000 - 200 = 800, so at local time 300 the result is 300 + 800 - 1 =
        // 1099.
        QCOMPARE(*clock.Now(300), 1099u);
        // Its offset would be 1090 - 300 = 790. That is slightly below 800, which means a late
        // delivery and not a restarted clock.
        clock.Observe(1090, 300);  // delivered 10 ms late: the estimate stands
        QCOMPARE(*clock.Now(300), 1099u);
        // Here the offset is 1105 - 301 = 804. A larger one means a shorter delay, so it replaces
        // 800 and gives 301 + 804 - 1 = 1104.
        clock.Observe(1105, 301);  // a sooner delivery tightens it
        QCOMPARE(*clock.Now(301), 1104u);
    }

    // Each command's menu text and shortcut key.
    void menuItemTextAndKey_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("key");
        // In a Qt menu the part of the text after the tab appears in the shortcut column. It is
        // mere text, so the key that really works is listed separately; an empty sequence means
        // that the item has none.
        const struct {
            int id;
            const char* text;
            QKeySequence key;
        } items[] = {
            {ID_FILE_SAVESPOT, "Save Spot\tF7", QKeySequence(Qt::Key_F7)},
            {ID_FILE_LOADSPOT, "&Load Spot\tF8", QKeySequence(Qt::Key_F8)},
            {ID_FILE_SAVEBMP, "&Save\tCtrl+S", QKeySequence(Qt::CTRL | Qt::Key_S)},
            {ID_FILE_COPY, "Copy\tCtrl+C", QKeySequence(Qt::CTRL | Qt::Key_C)},
            {ID_APP_EXIT, "E&xit", QKeySequence()},
            {ID_VIEW_RESTART, "&Start/Restart\tCtrl+R", QKeySequence(Qt::CTRL | Qt::Key_R)},
            {ID_VIEW_REFRESH, "&Refresh\tF5", QKeySequence(Qt::Key_F5)},
            {ID_VIEW_OPTIONS, "&Options\tCtrl+O", QKeySequence(Qt::CTRL | Qt::Key_O)},
            {ID_VIEW_GOTO, "&Go To...", QKeySequence()},
            {ID_VIEW_COPYPOSITION, "Copy Posi&tion", QKeySequence()},
            {ID_APP_ABOUT, "&About Setscape...", QKeySequence()},
        };
        for (const auto& item : items)
            QTest::newRow(item.text) << item.id << QString::fromLatin1(item.text) << item.key;
    }

    void menuItemTextAndKey()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        QFETCH(QKeySequence, key);
        auto frame = OpenFrame();
        QVERIFY(frame);
        QAction* action = frame->Action(id);
        // Checked before the comparisons, which would otherwise go through a null pointer when an
        // id has no action.
        QVERIFY2(action, qPrintable(text));
        QCOMPARE(action->text(), text);
        QCOMPARE(action->shortcut(), key);
    }

    // The title, and the menus in order with the items and separators in order.
    void titleAndMenuLayout()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        QCOMPARE(frame->windowTitle(), QStringLiteral("Setscape"));
        const QList<QAction*> menus = frame->menuBar()->actions();
        QCOMPARE(menus.size(), 3);
        // The entries of the three menus are collected in one list, with "-" for a separator; the
        // titles are kept apart.
        QStringList titles, layout;
        for (QAction* m : menus) {
            titles << m->text();
            for (QAction* a : m->menu()->actions())
                layout << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        QCOMPARE(titles, (QStringList{"&File", "&View", "&Help"}));
        QCOMPARE(layout, (QStringList{"Save Spot\tF7", "&Load Spot\tF8", "-", "&Save\tCtrl+S",
                                      "Copy\tCtrl+C", "-", "E&xit", "&Start/Restart\tCtrl+R",
                                      "&Refresh\tF5", "&Options\tCtrl+O", "&Back\tAlt+Left",
                                      "&Forward\tAlt+Right", "&Go To...", "Copy Posi&tion",
                                      "Co&loring", "&Deep Zoom", "&About Setscape..."}));
    }

    void commandStates()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        // Three groups of commands: those that need a picture, those enabled from the start, and
        // those whose state depends solely on HandlesCommand.
        const int needPicture[] = {ID_FILE_SAVEBMP, ID_FILE_COPY, ID_FILE_SAVESPOT};
        const int always[] = {ID_VIEW_RESTART, ID_VIEW_REFRESH, ID_APP_EXIT, ID_APP_ABOUT};
        const int ifHandled[] = {ID_VIEW_OPTIONS, ID_FILE_LOADSPOT};
        // Called with the expected presence of a picture, once before and once after the first
        // render, so both states pass through the same checks.
        auto verifyStates = [&](bool picture) {
            for (int id : needPicture)
                QCOMPARE(frame->Action(id)->isEnabled(),
                         CSetscapeView::HandlesCommand(id) && picture);
            for (int id : always)
                QVERIFY(frame->Action(id)->isEnabled());
            for (int id : ifHandled)
                QCOMPARE(frame->Action(id)->isEnabled(), CSetscapeView::HandlesCommand(id));
        };
        verifyStates(false);

        // The rule itself, on an action of its own.
        QAction probe;
        // A new QAction is enabled, so finding it disabled proves that the handler set it.
        view.OnUpdateNeedPicture(&probe);
        QVERIFY(!probe.isEnabled());

        // The first render has to update the menu at once; no menu is opened here to bring that
        // about.
        ClickPicture(view, Qt::LeftButton, QPoint(5, 5));
        verifyStates(true);
        view.OnUpdateNeedPicture(&probe);
        QVERIFY(probe.isEnabled());
    }

    void restartAndRefreshByKey()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        frame->activateWindow();
        // Shortcuts work in the active window, so the keys below would have no effect without this
        // wait.
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        CSetscapeView& view = frame->m_wndView;
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);

        // Before any picture both draw the full view.
        QTest::keyClick(frame.get(), Qt::Key_F5);
        QCOMPARE(renders.count(), 1);
        QVERIFY(!view.m_noPicture);
        VerifyPictureShowsState(view);

        ClickPicture(view, Qt::LeftButton, QPoint(300, 100));
        ClickPicture(view, Qt::RightButton, QPoint(10, 20));
        // The view that Refresh has to keep, taken after a zoom in and a zoom out at different
        // places.
        const RenderState zoomed = StateOf(view);
        QCOMPARE(renders.count(), 3);

        // Refresh draws the same view again.
        view.m_bitmap.fill(Qt::black);
        // The bitmap has just been blacked out, so the grid check below passes only if F5 really
        // draws the picture again.
        QTest::keyClick(frame.get(), Qt::Key_F5);
        QCOMPARE(renders.count(), 4);
        QVERIFY(SameBits(view.m_scale, zoomed.m_scale));
        QVERIFY(SameBits(view.m_centerX, zoomed.m_centerX));
        VerifyPictureShowsState(view);

        // Start/Restart: the full view, nothing else touched.
        QTest::keyClick(frame.get(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(renders.count(), 5);
        QCOMPARE(view.m_scale, 2.0);
        QCOMPARE(view.m_centerX, 0.0);
        QCOMPARE(view.m_centerY, 0.0);
        // Restart resets scale and centre but leaves the settings that were read from the file.
        QCOMPARE(view.m_inColor, kIn);
        QCOMPARE(view.m_outColor, kOut);
        QCOMPARE(view.m_maxIter, 60);
        QCOMPARE(view.m_zoomRate, 3);
        VerifyPictureShowsState(view);

        // The menu's actions reach the same handlers.
        frame->Action(ID_VIEW_REFRESH)->trigger();
        QCOMPARE(renders.count(), 6);
    }

    void clientAreaHoldsThePicture_data()
    {
        QTest::addColumn<quint32>("stored");
        QTest::addColumn<int>("size");
        // The rows cover the smallest and the largest size, an odd one, and stored values outside
        // the range 128 to 1024, which are brought to the nearer end.
        QTest::newRow("128") << 128u << 128;
        QTest::newRow("129") << 129u << 129;
        QTest::newRow("400") << 400u << 400;
        QTest::newRow("1024") << 1024u << 1024;
        QTest::newRow("2000 clamps to 1024") << 2000u << 1024;
        QTest::newRow("5 clamps to 128") << 5u << 128;
    }

    void clientAreaHoldsThePicture()
    {
        QFETCH(quint32, stored);
        QFETCH(int, size);
        StoredSettings s;
        s.windowSize = stored;
        WriteSettingsFile(s);
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QCOMPARE(view.m_size, size);
        QCOMPARE(view.contentsRect().size(), QSize(size, size));
        // The picture fills the view's contents exactly, so there is no strip inside the edge
        // where a click could miss it.
        QCOMPARE(view.PictureRect(), view.contentsRect());
        QCOMPARE(view.frameWidth(), 2);
        QCOMPARE(view.m_bitmap.size(), QSize(size, size));
        // The view fills the client area below the menu bar.
        QCOMPARE(view.geometry().width(), frame->width());
        // QRect::bottom() is the last row inside the rectangle, hence the - 1 here and the + 1 for
        // the row below the menu bar.
        QCOMPARE(view.geometry().bottom(), frame->height() - 1);
        QCOMPARE(view.geometry().top(), frame->menuBar()->geometry().bottom() + 1);
        // Fixed size: it cannot be resized or maximised.
        QCOMPARE(frame->minimumSize(), frame->size());
        QCOMPARE(frame->maximumSize(), frame->size());
        QVERIFY(!(frame->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
        frame->resize(frame->width() + 50, frame->height() + 50);
        // Gives a resize that had been let through the chance to reach the view before its size is
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(view.contentsRect().size(), QSize(size, size));
        // A click at the last pixel of a small picture is a click.
        if (size <= 400) {
            // For 129 this is pixel (128, 128). It is the first click, so it draws the full view,
            // and ignoring it would leave m_noPicture set.
            ClickPicture(view, Qt::LeftButton, QPoint(size - 1, size - 1));
            QVERIFY(!view.m_noPicture);
            VerifyPictureShowsState(view);
        }
    }

    // What the Options command relies on: a new m_size gives a black
    // picture of that size and a frame around it, at once.
    void recreatedPictureResizesTheFrame()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        ClickPicture(view, Qt::LeftButton, QPoint(10, 10));
        const QSize before = frame->size();
        for (const int size : {300, 1024, 128}) {
            // Both fields are set by the caller before RecreatePicture, as half the size belongs
            // to the state from which pictures are drawn.
            view.m_size = size;
            view.m_halfSize = size / 2;
            view.RecreatePicture();
            QCOMPARE(view.m_bitmap.size(), QSize(size, size));
            QCOMPARE(view.contentsRect().size(), QSize(size, size));
            // Measured from the frame around the 400-pixel picture: 300 makes it 100 smaller, 1024
            // makes it 624 larger, 128 makes it 272 smaller. The edge and the menu bar stay the
            // same.
            QCOMPARE(frame->size(), before + QSize(size - 400, size - 400));
            QCOMPARE(frame->minimumSize(), frame->maximumSize());
            QCOMPARE(view.geometry().bottom(), frame->height() - 1);
            const std::vector<COLORREF> black((size_t)size * size, 0);
            QCOMPARE(CompareWithGrid(view.m_bitmap, QPoint(0, 0), black, size), QString());
            // The first click's picture still counts, so commands that need one stay available and
            // the next render keeps the current view.
            QVERIFY(!view.m_noPicture);
            view.RenderPicture();
            VerifyPictureShowsState(view);
        }
    }

    void aboutBoxFromTheHelpMenu()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));

        QList<QUrl> opened;
        bool openerSucceeds = true;
        // Stands in for opening a browser. It records the address before answering, so a failed
        // attempt is recorded too.
        CHyperLink::SetOpener([&](const QUrl& url) {
            opened << url;
            return openerSucceeds;
        });
        // A known text, so that the link found there later must have been put there by the box.
        QApplication::clipboard()->setText(QStringLiteral("before"));

        QString title, text, link;
        bool sawBox = false;
        // Runs from a timer, because the menu action does not return while the modal box is open.
        // When the box is not up yet it does nothing, and the next tick tries again.
        auto driveBox = [&] {
            auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
            if (!box)
                return;
            sawBox = true;
            title = box->windowTitle();
            // Takes the text from a label other than the link and skips empty ones, such as a
            // label that may hold just a picture.
            for (QLabel* label : box->findChildren<QLabel*>())
                if (label != &box->m_link && !label->text().isEmpty())
                    text = label->text();
            link = box->m_link.text();
            QTest::mouseClick(&box->m_link, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
            // The first click succeeded; from here the opener reports failure, so the second click
            // takes the clipboard path.
            openerSucceeds = false;
            QTest::mouseClick(&box->m_link, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
            box->accept();
        };
        QTimer driver;
        connect(&driver, &QTimer::timeout, this, driveBox);
        // Has to be running before the action is triggered, as nothing after that call is executed
        // until the box has closed.
        driver.start(20);
        // Rejects any box still open after 10 s, so the test cannot hang.
        QTimer::singleShot(10000, this, [] {
            // Uses no local variable of the test, since the timer can still fire after the test
            // has returned.
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        frame->Action(ID_APP_ABOUT)->trigger();
        driver.stop();

        // If the box had not appeared, the texts compared below would simply be empty; this names
        // the real cause first.
        QVERIFY(sawBox);
        QCOMPARE(title, QStringLiteral("About Setscape"));
        QVERIFY2(text.startsWith(QStringLiteral("Setscape version 1.5")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Quillmoor")));
        QCOMPARE(link, QStringLiteral("https://www.quillmoor.example/"));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.front(), QUrl(link));
        // The second open failed: the link's text went to the clipboard.
        QCOMPARE(QApplication::clipboard()->text(), link);
        QCOMPARE(QApplication::applicationVersion(), QStringLiteral("1.5"));
    }

    void exitClosesWithoutAQuestion()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        // Triggering a disabled action does nothing, so this separates a disabled command from one
        // that fails to close the window.
        QVERIFY(frame->Action(ID_APP_EXIT)->isEnabled());
        frame->Action(ID_APP_EXIT)->trigger();
        // Checked straight after the trigger, with no events processed in between: the window is
        // hidden by the command itself.
        QVERIFY(!frame->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
    }
};

// The moc include that follows supplies the meta-object code for ShellTest, which is declared in
// this source file.
int main(int argc, char** argv)
{
    return RunViewerTest<ShellTest>(argc, argv, "shell-tests");
}

#include "ShellTest.moc"
