// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests of the colour picker and its popup on the offscreen platform:
// notification order and colours, pointer and key handling under the grab,
// the custom colour dialog, deactivation and the drawing of both windows.
#include "testsupport/PickerTestSupport.h"

#include <QImage>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// The control id given to the host's picker. Entries in host->notes carry it, while those compared
// in host->sent have 0 in its place.
constexpr int kId = 1008;

// Renders the widget afresh into an image rather than reading the screen, so the result shows the
// widget's present state even if no paint event has run yet.
QRgb PixelOf(QWidget* w, QPoint p)
{
    return w->grab().toImage().pixel(p);
}

QRgb PaletteRgb(QWidget* w, QPalette::ColorRole role)
{
    return w->palette().color(role).rgb();
}

// The right and bottom edges are exclusive. With a margin of 2 and cells of 24 pixels, cell 3 is
// {74, 2, 98, 26} and its centre is (86, 14), in the popup's own coordinates.
QPoint CellCentre(const CColorPopup* popup, int index)
{
    const picker::PickRect r = picker::CellRect(popup->Layout(), index);
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The custom rectangle starts at the separator line, so this centre is that of separator and
// caption area together. It still hits the custom entry.
QPoint CustomCentre(const CColorPopup* popup)
{
    const picker::PickRect r = popup->Layout().customRect;
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace

// Each test gets a new host window with one picker in it. Open() clicks the picker and returns the
// popup, the test drives that popup through its window, and the results are read from two logs:
// host->notes for opened, closed and the final result, host->sent for hover and accept. Popups
// delete themselves after closing, so tests that look at them later hold a QPointer and finish
// with Gone().
class ColorPickerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PickerHost> host;

    // Opens the popup by a click on the picker and waits until it is active.
    CColorPopup* Open(COLORREF color)
    {
        // The colour must be stored before the click, because the popup starts from the picker's
        // colour at the time it opens.
        host->picker->m_color = color;
        // The click goes to the host's window, not straight to the picker, so it takes the usual
        // path from window to child widget. The point is therefore in host coordinates.
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, host->pickerCentre());
        CColorPopup* popup = host->popup();
        // Failure is reported as a null pointer because QVERIFY leaves a function with a bare
        // return, which a function with a result cannot use. Callers check the pointer themselves.
        if (!popup || !popup->isVisible())
            return nullptr;
        if (!QTest::qWaitForWindowActive(popup))
            return nullptr;
        return popup;
    }

    // Waits until the popup object has deleted itself.
    static bool Gone(QPointer<CColorPopup> popup)
    {
        // A deferred deletion is only a posted event. Sending it here explicitly makes the popup
        // go without a return to the main event loop; the wait after it allows up to two seconds
        // for anything later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QTest::qWaitFor([&] { return popup.isNull(); }, 2000);
    }

    // The two notes that end a popup, in their fixed order: closed first, then the result, both
    // with the same colour. Together with the opened note they make the three entries that many
    // tests count.
    std::vector<Note> Closing(int result, COLORREF color)
    {
        return {Note{PICKMSG_CLOSED, color, kId}, Note{result, color, kId}};
    }

private slots:
    void init()
    {
        // The flag is static and outlives the picker, so a test that stopped between a
        // double-click press and its release would otherwise pass it on to the next one.
        CColorPicker::s_dblClkPending = false;
        host = std::make_unique<PickerHost>(kId);
        host->show();
        // The tests need an active window: key events and focus checks depend on it.
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
    }

    void cleanup()
    {
        // The popup is a child of the picker, so one that is still open after a failed check is
        // destroyed along with the host.
        host.reset();
        // Carries out deletions that are still queued, so that no object of this test lives on
        // into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void freshPickerIsBlackAndWritesSendNothing()
    {
        CColorPicker fresh;
        QCOMPARE(fresh.m_color, COLORREF(0));
        PickerHost local;
        local.show();
        QVERIFY(QTest::qWaitForWindowExposed(&local));
        CColorPicker* p = local.picker;
        const QImage face = p->grab().toImage();
        // Swatch (5, 5) to (w - 15, h - 5): a black frame around the colour.
        QCOMPARE(face.pixel(5, 5), qRgb(0, 0, 0));
        // The swatch runs from 5 to w - 15, so its middle is at (w - 10) / 2, that is w / 2 - 5.
        QCOMPARE(face.pixel(p->width() / 2 - 5, p->height() / 2), qRgb(0, 0, 0));

        // A COLORREF holds red in its lowest byte: 0x123456 is red 0x56, green 0x34, blue 0x12.
        // The high byte 0x7F must have no influence on the drawn colour.
        p->m_color = 0x7F123456u;
        p->update();
        // Neither the assignment nor the repaint may look like a choice by the user, so the log
        // stays empty.
        QVERIFY(local.notes.empty());
        const QImage shown = p->grab().toImage();
        QCOMPARE(shown.pixel(5, 5), qRgb(0, 0, 0));
        QCOMPARE(shown.pixel(6, 6), qRgb(0x56, 0x34, 0x12));
        // Last pixel of the fill, then the frame's right column and bottom row.
        QCOMPARE(shown.pixel(p->width() - 17, p->height() - 7), qRgb(0x56, 0x34, 0x12));
        QCOMPARE(shown.pixel(p->width() - 16, p->height() - 7), qRgb(0, 0, 0));
        QCOMPARE(shown.pixel(p->width() - 17, p->height() - 6), qRgb(0, 0, 0));
    }

    // Compares three renderings of one button: raised, pressed and disabled. The white swatch
    // makes the black frame stand out, and the arrow is located from x0 and y0, its centre column
    // and middle row.
    void faceDrawingPressedAndDisabled()
    {
        CColorPicker* p = host->picker;
        p->m_color = 0x00FFFFFFu;
        const int w = p->width();
        const int h = p->height();
        const int x0 = w - 9;
        const int y0 = h / 2;
        QImage up = p->grab().toImage();
        QCOMPARE(up.pixel(5, 5), qRgb(0, 0, 0));
        QCOMPARE(up.pixel(6, 6), qRgb(255, 255, 255));
        // Arrow rows of 5, 3 and 1 pixels centred on x0.
        QCOMPARE(up.pixel(x0 - 2, y0 - 1), qRgb(0, 0, 0));
        QCOMPARE(up.pixel(x0 + 2, y0 - 1), qRgb(0, 0, 0));
        QVERIFY(up.pixel(x0 + 3, y0 - 1) != qRgb(0, 0, 0));
        QCOMPARE(up.pixel(x0 - 1, y0), qRgb(0, 0, 0));
        QVERIFY(up.pixel(x0 - 2, y0) != qRgb(0, 0, 0));
        QCOMPARE(up.pixel(x0, y0 + 1), qRgb(0, 0, 0));
        QVERIFY(up.pixel(x0 + 1, y0 + 1) != qRgb(0, 0, 0));

        // Sets the pressed look directly, without a click, so no popup opens while the image is
        // taken.
        p->setDown(true);
        const QImage down = p->grab().toImage();
        p->setDown(false);
        QVERIFY(down.pixel(5, 5) != qRgb(0, 0, 0));
        // Pressing moves the contents by one pixel to the right and down: the frame's corner goes
        // from (5, 5) to (6, 6), the fill starts at (7, 7), and the arrow's tip goes from (x0, y0
        // + 1) to (x0 + 1, y0 + 2).
        QCOMPARE(down.pixel(6, 6), qRgb(0, 0, 0));
        QCOMPARE(down.pixel(7, 7), qRgb(255, 255, 255));
        QCOMPARE(down.pixel(x0 + 1, y0 + 2), qRgb(0, 0, 0));
        QVERIFY(down.pixel(x0, y0 + 2) != qRgb(0, 0, 0));
        QVERIFY(down.pixel(x0 - 2, y0 - 1) != qRgb(0, 0, 0));

        p->setEnabled(false);
        const QImage off = p->grab().toImage();
        // Read after disabling, since a widget's palette answers with the colours of its current
        // state.
        const QRgb face = p->palette().color(QPalette::Button).rgb();
        // A disabled picker shows no swatch: both the frame's corner and the middle of the fill
        // have the plain face colour. The arrow stays, unshifted, in the disabled dark colour.
        QCOMPARE(off.pixel(5, 5), face);
        QCOMPARE(off.pixel(w / 2 - 5, h / 2), face);
        QCOMPARE(off.pixel(x0, y0 + 1),
                 p->palette().color(QPalette::Disabled, QPalette::Dark).rgb());
        // The frame's outline is drawn inactive.
        QVERIFY(off.pixel(w / 2, 0) != up.pixel(w / 2, 0));
    }

    // Takes images with and without hover, focus and press, and compares them with each other, so
    // the test does not depend on the exact shades of the style.
    void faceIgnoresThePointerAndShowsTheFocusRectangle()
    {
        CColorPicker* p = host->picker;
        p->m_color = 0x00FFFFFFu;
        const int w = p->width();
        const int h = p->height();
        // The plain image must be free of the focus rectangle, as it is the reference for both
        // parts of the test.
        p->clearFocus();
        const QImage plain = p->grab().toImage();
        // The frame has no hover look: the pointer over the button changes
        // nothing on its face.
        p->setAttribute(Qt::WA_UnderMouse, true);
        const QImage hovered = p->grab().toImage();
        p->setAttribute(Qt::WA_UnderMouse, false);
        QVERIFY(hovered == plain);

        // The focus rectangle lies 3 pixels inside the face and stays there
        // when the button is pressed, while the swatch moves.
        const auto focusPixels = [&](const QImage& img, int inset) {
            int dark = 0;
            for (int x = inset; x < w - inset; ++x) {
                dark += qGray(img.pixel(x, inset)) < 64;
                dark += qGray(img.pixel(x, h - 1 - inset)) < 64;
            }
            return dark;
        };
        QCOMPARE(focusPixels(plain, 3), 0);
        p->setFocus();
        QVERIFY(p->hasFocus());
        const QImage focused = p->grab().toImage();
        p->setDown(true);
        const QImage pressed = p->grab().toImage();
        p->setDown(false);
        // Two full lines would give 2 * (w - 6) dark pixels. The low bound of (w - 6) / 2 also
        // lets a dotted line pass, whichever pixel its pattern starts on.
        QVERIFY(focusPixels(focused, 3) > (w - 6) / 2);
        // No dark pixels one step further out or in: the rectangle is one pixel thick and lies
        // exactly at inset 3.
        QCOMPARE(focusPixels(focused, 2), 0);
        QCOMPARE(focusPixels(focused, 4), 0);
        for (int x = 3; x < w - 3; ++x) {
            // Only dark or not dark is compared, pixel by pixel, so a different shade of the
            // pressed face does not matter but a shifted dot pattern does. Row h - 4 is the bottom
            // row at inset 3.
            QCOMPARE(qGray(pressed.pixel(x, 3)) < 64, qGray(focused.pixel(x, 3)) < 64);
            QCOMPARE(qGray(pressed.pixel(x, h - 4)) < 64, qGray(focused.pixel(x, h - 4)) < 64);
        }
        // The pushed frame differs from the raised one on the bare face.
        QVERIFY(pressed.pixel(w - 4, 2) != focused.pixel(w - 4, 2));
    }

    // Follows one choice from opening to the repainted picker. The opened note still carries the
    // high byte 0x7F, while the chosen colour comes from the table with that byte zero.
    void acceptReportsOpenedClosedAccepted()
    {
        CColorPopup* popup = Open(0x7F123456u);
        QVERIFY(popup);
        // Taken before the click, because the popup deletes itself afterwards and the plain
        // pointer must not be used then.
        QPointer<CColorPopup> guard(popup);
        QCOMPARE(host->notes, (std::vector<Note>{{PICKMSG_OPENED, 0x7F123456u, kId}}));
        QTest::mouseMove(popup->windowHandle(), CellCentre(popup, 5));
        QCOMPARE(popup->HotIndex(), 5);
        QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {}, CellCentre(popup, 5));
        std::vector<Note> expected{{PICKMSG_OPENED, 0x7F123456u, kId}};
        for (const Note& n : Closing(PICKMSG_ACCEPTED, 0x00000080u))
            expected.push_back(n);
        QCOMPARE(host->notes, expected);
        // One hover from the move and none from the click: cell 5 was already hot when the button
        // went down there.
        QCOMPARE(host->sent, (std::vector<Note>{{PICKMSG_HOVER, 0x00000080u, 0},
                                                {PICKMSG_ACCEPTED, 0x00000080u, 0}}));
        QCOMPARE(host->picker->m_color, COLORREF(0x00000080u));
        QVERIFY(Gone(guard));
        // The keyboard focus is back on the picker.
        QTRY_COMPARE(QApplication::focusWidget(), host->picker);
        // The face shows the stored colour once the popup has gone.
        QTRY_COMPARE(PixelOf(host->picker, QPoint(8, 8)), qRgb(0x80, 0, 0));
    }

    void cancelRestoresTheInitialColour_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("release outside") << "release";
        QTest::newRow("escape") << "escape";
        QTest::newRow("click on the picker") << "picker";
    }

    void cancelRestoresTheInitialColour()
    {
        QFETCH(QString, how);
        CColorPopup* popup = Open(0x7F123456u);
        QVERIFY(popup);
        QPointer<CColorPopup> guard(popup);
        QTest::mouseMove(popup->windowHandle(), CellCentre(popup, 12));
        // The hot entry has already replaced the current colour, here with blue (0x00FF0000).
        // Cancelling must therefore bring back the first colour, including its high byte, and not
        // report the one under the pointer.
        QCOMPARE(popup->CurrentColor(), COLORREF(0x00FF0000u));
        // The point (-40, 50) is left of the popup, at a height where it has cells, so just the
        // horizontal position puts it outside.
        if (how == "release")
            QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {}, QPoint(-40, 50));
        else if (how == "escape")
            QTest::keyClick(popup, Qt::Key_Escape);
        else
            QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, host->pickerCentre());
        std::vector<Note> expected{{PICKMSG_OPENED, 0x7F123456u, kId}};
        for (const Note& n : Closing(PICKMSG_CANCELLED, 0x7F123456u))
            expected.push_back(n);
        QCOMPARE(host->notes, expected);
        QCOMPARE(host->picker->m_color, COLORREF(0x7F123456u));
        QVERIFY(Gone(guard));
        // No second popup was opened by the click on the picker.
        QVERIFY(!host->picker->findChild<CColorPopup*>());
    }

    void enterRightAfterOpeningAcceptsTheInitialColour_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
        QTest::newRow("space") << int(Qt::Key_Space);
    }

    // With no pointer move and no arrow key, no entry is hot. Accepting then returns the colour
    // the popup was opened with, even though 0x00400040 is not in the table, and sends no hover
    // before it.
    void enterRightAfterOpeningAcceptsTheInitialColour()
    {
        QFETCH(int, key);
        CColorPopup* popup = Open(0x00400040u);
        QVERIFY(popup);
        QTest::keyClick(popup, Qt::Key(key));
        QCOMPARE(host->sent, (std::vector<Note>{{PICKMSG_ACCEPTED, 0x00400040u, 0}}));
        QCOMPARE(host->notes.back(), (Note{PICKMSG_ACCEPTED, 0x00400040u, kId}));
        QCOMPARE(host->notes.size(), std::size_t(3));
    }

    void firstArrowMakesTheCustomEntryHot_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("left") << int(Qt::Key_Left);
        QTest::newRow("right") << int(Qt::Key_Right);
        QTest::newRow("up") << int(Qt::Key_Up);
        QTest::newRow("down") << int(Qt::Key_Down);
    }

    // From NO_INDEX the direction of the arrow does not matter: all four keys go to the custom
    // entry first.
    void firstArrowMakesTheCustomEntryHot()
    {
        QFETCH(int, key);
        CColorPopup* popup = Open(0x7F123456u);
        QVERIFY(popup);
        QCOMPARE(popup->HotIndex(), NO_INDEX);
        QTest::keyClick(popup, Qt::Key(key));
        QCOMPARE(popup->HotIndex(), CUSTOM_INDEX);
        // The custom entry has no table colour, so its hover reports the colour the popup was
        // opened with, high byte included.
        QCOMPARE(host->sent, (std::vector<Note>{{PICKMSG_HOVER, 0x7F123456u, 0}}));
        QTest::keyClick(popup, Qt::Key_Escape);
    }

    void keysWalkAndAccept()
    {
        // The starting colour is entry 2 of the table, yet the keys do not start from there: the
        // first Down still goes to the custom entry.
        CColorPopup* popup = Open(0x00C0C0C0u);
        QVERIFY(popup);
        // custom, 0, 4, 5, then Right from 15 round to custom and 0.
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right})
            QTest::keyClick(popup, k);
        // Down moves by a row of four and Right by one: custom, 0, 4, 5.
        QCOMPARE(popup->HotIndex(), 5);
        QTest::keyClick(popup, Qt::Key_Return);
        // Four hovers, one for each arrow key, and the accept from Return.
        QCOMPARE(host->sent.size(), std::size_t(5));
        QCOMPARE(host->sent[0], (Note{PICKMSG_HOVER, 0x00C0C0C0u, 0}));
        QCOMPARE(host->sent[1], (Note{PICKMSG_HOVER, 0x00FFFFFFu, 0}));
        QCOMPARE(host->sent[2], (Note{PICKMSG_HOVER, 0x000000FFu, 0}));
        QCOMPARE(host->sent[3], (Note{PICKMSG_HOVER, 0x00000080u, 0}));
        QCOMPARE(host->picker->m_color, COLORREF(0x00000080u));
    }

    void releaseOnTheStripBesideTheGridAcceptsTheHotEntry()
    {
        CColorPopup* popup = Open(0x00400040u);
        QVERIFY(popup);
        const int m = popup->Layout().margin;
        QTest::mouseMove(popup->windowHandle(), CellCentre(popup, 7));
        QCOMPARE(popup->HotIndex(), 7);
        // The grid covers four cells of 24 pixels, 96 in all, from the margin on. With a margin of
        // 2 it ends before 98, so x = 99 is beside the cells but still inside the popup, whose
        // width is at least 100.
        const QPoint strip(m + 96 + 1, CellCentre(popup, 7).y());
        QTest::mouseMove(popup->windowHandle(), strip);
        QCOMPARE(popup->HotIndex(), 7);
        QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {}, strip);
        // The release is judged by the popup's rectangle and not by the cell under it: inside the
        // popup it accepts whatever entry is hot, here 7.
        QCOMPARE(host->notes.back(), (Note{PICKMSG_ACCEPTED, 0x00008080u, kId}));
        QCOMPARE(host->picker->m_color, COLORREF(0x00008080u));
    }

    void pointerOffTheGridLeavesTheHotEntry()
    {
        CColorPopup* popup = Open(0x00400040u);
        QVERIFY(popup);
        QWindow* pw = popup->windowHandle();
        // The first of three hovers; the custom entry and cell 1 give the other two.
        QTest::mouseMove(pw, CellCentre(popup, 14));
        // Below the last row, onto the separator: the custom entry.
        QTest::mouseMove(pw, QPoint(CellCentre(popup, 14).x(), popup->Layout().customRect.top));
        QCOMPARE(popup->HotIndex(), CUSTOM_INDEX);
        QTest::mouseMove(pw, CellCentre(popup, 1));
        QCOMPARE(popup->HotIndex(), 1);
        // Moves within the hot entry send nothing more.
        QTest::mouseMove(pw, CellCentre(popup, 1) + QPoint(4, 5));
        QTest::mouseMove(pw, CellCentre(popup, 1) - QPoint(6, 2));
        // Margins and, under the grab, the picker above the popup.
        QTest::mouseMove(pw, QPoint(1, 40));
        QTest::mouseMove(pw, QPoint(40, 1));
        QTest::mouseMove(host->windowHandle(), host->pickerCentre());
        // Neither the margins nor points outside clear the hot entry, and none of the last five
        // moves added to the three hovers.
        QCOMPARE(popup->HotIndex(), 1);
        QCOMPARE(host->sent.size(), std::size_t(3));
        QTest::keyClick(popup, Qt::Key_Escape);
    }

    void releaseIsTestedInThePopupsOwnCoordinates_data()
    {
        // Wayland gives no global positions that mean anything: only the
        // position within the popup may decide.
        QTest::addColumn<int>("cell");
        QTest::addColumn<QPoint>("global");
        QTest::newRow("cell 0, global far off") << 0 << QPoint(-5000, -5000);
        QTest::newRow("cell 15, global at the origin") << 15 << QPoint(0, 0);
        QTest::newRow("cell 9, global beyond the screen") << 9 << QPoint(9000, 9000);
    }

    void releaseIsTestedInThePopupsOwnCoordinates()
    {
        QFETCH(int, cell);
        QFETCH(QPoint, global);
        CColorPopup* popup = Open(0x7F123456u);
        QVERIFY(popup);
        QTest::mouseMove(popup->windowHandle(), CellCentre(popup, cell));
        QCOMPARE(popup->HotIndex(), cell);
        // The event is built by hand because a simulated click would get a global position that
        // agrees with the local one. Here the two contradict each other, and the release must
        // still accept the cell at the local position.
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(CellCentre(popup, cell)),
                       QPointF(global), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(popup, &up);
        QCOMPARE(host->notes.back(),
                 (Note{PICKMSG_ACCEPTED, POPUP_COLORS[std::size_t(cell)], kId}));
    }

    void pressAndReleaseOutside_data()
    {
        QTest::addColumn<bool>("pressRule");
        QTest::addColumn<QString>("pressOn");
        // Three notes after the press mean the popup has already opened, closed and cancelled; one
        // means that just the opening has been reported and the release will decide.
        QTest::addColumn<int>("notesAfterPress");
        QTest::addColumn<int>("result");
        QTest::newRow("press rule, press on the picker")
            << true << "picker" << 3 << int(PICKMSG_CANCELLED);
        QTest::newRow("press rule, press on a cell")
            << true << "cell" << 1 << int(PICKMSG_ACCEPTED);
        QTest::newRow("release rule, press on the picker")
            << false << "picker" << 1 << int(PICKMSG_ACCEPTED);
    }

    // The press rule (Wayland's): a press outside cancels at once and is not
    // replayed to the window below; the release rule waits for the release.
    void pressAndReleaseOutside()
    {
        QFETCH(bool, pressRule);
        QFETCH(QString, pressOn);
        QFETCH(int, notesAfterPress);
        QFETCH(int, result);
        // Overrides the platform's own choice of rule. It is set before the popup opens, so the
        // whole life of the popup runs under one rule.
        CColorPopup::s_pressOutsideCancels = pressRule;
        // A failed check returns from the test at once, so the override is taken back by a scope
        // guard; otherwise later tests would run under it.
        const auto restore = qScopeGuard([] { CColorPopup::s_pressOutsideCancels.reset(); });
        CColorPopup* popup = Open(0x7F123456u);
        QVERIFY(popup);
        QPointer<CColorPopup> guard(popup);
        const QPoint cell = CellCentre(popup, 3);
        // The picker's centre expressed in the popup's coordinates. The popup lies beside the
        // picker, so this point should be outside it, which the next check makes sure of.
        const QPoint pressAt =
            pressOn == "cell"
                ? cell
                : popup->mapFromGlobal(host->picker->mapToGlobal(host->picker->rect().center()));
        QVERIFY(pressOn == "cell" || !popup->rect().contains(pressAt));
        QTest::mouseMove(popup->windowHandle(), cell);
        QTest::mousePress(popup->windowHandle(), Qt::LeftButton, {}, pressAt);
        QCOMPARE(host->notes.size(), std::size_t(notesAfterPress));
        // Under the press rule the popup may already have deleted itself, so the release is sent
        // only while it exists. Under the release rule the pointer first returns to cell 3, which
        // makes that release an accept.
        if (guard) {
            QTest::mouseMove(popup->windowHandle(), cell);
            QTest::mouseRelease(popup->windowHandle(), Qt::LeftButton, {}, cell);
        }
        const COLORREF color = result == PICKMSG_ACCEPTED ? POPUP_COLORS[3] : 0x7F123456u;
        QCOMPARE(host->notes.back(), (Note{result, color, kId}));
        QVERIFY(Gone(guard));
        // The press reached nothing below the popup: a replayed press would
        // push the picker down.
        QCoreApplication::processEvents();
        QVERIFY(!host->picker->isDown());
        QCOMPARE(host->notes.size(), std::size_t(3));
    }

    void closeByTheWindowSystemCancels()
    {
        // Wayland ends a popup by closing its window (a press elsewhere).
        CColorPopup* popup = Open(0x7F123456u);
        QVERIFY(popup);
        QPointer<CColorPopup> guard(popup);
        QTest::mouseMove(popup->windowHandle(), CellCentre(popup, 8));
        // Closes the window itself, without any mouse or key event to the popup. The hot cell 8
        // must not be taken as the choice.
        popup->windowHandle()->close();
        std::vector<Note> expected{{PICKMSG_OPENED, 0x7F123456u, kId}};
        for (const Note& n : Closing(PICKMSG_CANCELLED, 0x7F123456u))
            expected.push_back(n);
        QCOMPARE(host->notes, expected);
        QVERIFY(Gone(guard));
    }

    void customEntryRunsTheColourDialog_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }

    // The dialog runs to its end inside the key press: when keyClick returns, the driver has acted
    // and all notes are there. The driver must therefore exist before the key is sent.
    void customEntryRunsTheColourDialog()
    {
        QFETCH(bool, confirm);
        CColorPopup* popup = Open(0x7F123456u);
        QVERIFY(popup);
        QPointer<CColorPopup> guard(popup);
        // Passes over cell 4 on purpose. The dialog must start with the colour the popup was
        // opened with, not with the last one hovered in the grid.
        QTest::mouseMove(popup->windowHandle(), CellCentre(popup, 4));
        QTest::mouseMove(popup->windowHandle(), CustomCentre(popup));
        QCOMPARE(popup->HotIndex(), CUSTOM_INDEX);
        // Both flags start with the value that fails the checks below, so a callback that did not
        // run cannot pass for a good result.
        bool grabbedDuring = true;
        bool openDuring = false;
        ColorDialogDriver driver([&](QColorDialog* d) {
            // While the popup holds the grab, mouse events would go to it and not to the dialog,
            // so the grab has to be given up first.
            grabbedDuring = QWidget::mouseGrabber() != nullptr;
            openDuring = guard && guard->isVisible() && guard->IsColorDialogOpen();
            if (confirm) {
                d->setCurrentColor(QColor(0x9A, 0xBC, 0xDE));
                d->accept();
            } else {
                d->reject();
            }
        });
        QTest::keyClick(popup, Qt::Key_Return);
        QVERIFY(driver.acted);
        QVERIFY(!driver.watchdogFired);
        QCOMPARE(driver.initialColor, QColor(0x56, 0x34, 0x12));
        QVERIFY2(!grabbedDuring, "the mouse stays grabbed while the colour dialog runs");
        QVERIFY(openDuring);
        // The dialog's red 0x9A, green 0xBC and blue 0xDE become 0x00DEBC9A, with red lowest and a
        // high byte of zero. A rejected dialog cancels the whole popup and keeps the old colour,
        // high byte included.
        const COLORREF result = confirm ? 0x00DEBC9Au : 0x7F123456u;
        const int message = confirm ? PICKMSG_ACCEPTED : PICKMSG_CANCELLED;
        std::vector<Note> expected{{PICKMSG_OPENED, 0x7F123456u, kId}};
        for (const Note& n : Closing(message, result))
            expected.push_back(n);
        QCOMPARE(host->notes, expected);
        QCOMPARE(host->picker->m_color, result);
        QVERIFY(Gone(guard));
    }

    void doubleClickOnAClosedPickerOpensThenCancels()
    {
        host->picker->m_color = 0x00808080u;
        // The first click opens the popup. The second one falls on the picker, outside the popup,
        // and so cancels it instead of opening another.
        QTest::mouseDClick(host->windowHandle(), Qt::LeftButton, {}, host->pickerCentre());
        QCOMPARE(host->notes, (std::vector<Note>{{PICKMSG_OPENED, 0x00808080u, kId},
                                                 {PICKMSG_CLOSED, 0x00808080u, kId},
                                                 {PICKMSG_CANCELLED, 0x00808080u, kId}}));
        QVERIFY(!CColorPicker::s_dblClkPending);
        QVERIFY(!host->picker->isDown());
    }

    // Sends the double-click event alone, with no earlier press, and checks the state in between:
    // the press only pushes the button and sets the flag, and the popup opens on the release.
    void doubleClickMessageActsAsAClick()
    {
        CColorPicker* p = host->picker;
        const QPointF at(p->rect().center());
        const QPointF global(p->mapToGlobal(p->rect().center()));
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        // Sent straight to the picker, since a simulated double click would begin with an ordinary
        // click and open the popup too early.
        QApplication::sendEvent(p, &dbl);
        QVERIFY(dbl.isAccepted());
        QVERIFY(p->isDown());
        QVERIFY(CColorPicker::s_dblClkPending);
        QVERIFY(host->notes.empty());
        QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(p, &up);
        QVERIFY(!p->isDown());
        QVERIFY(!CColorPicker::s_dblClkPending);
        QCOMPARE(host->notes, (std::vector<Note>{{PICKMSG_OPENED, 0u, kId}}));
        CColorPopup* popup = host->popup();
        QVERIFY(popup);
        // The picker is the popup's parent, which is why the tests can find an open popup with
        // findChild and why it does not outlive its picker.
        QCOMPARE(popup->parent(), p);
        QTest::keyClick(popup, Qt::Key_Escape);
        QCOMPARE(host->notes.size(), std::size_t(3));
    }

    void pendingDoubleClickIsSharedByEveryPicker()
    {
        // A second picker of the same window: the release that follows a
        // double-click press on the first one acts as a click on it.
        auto* other = new CColorPicker(host.get());
        other->SetDlgCtrlID(1009);
        other->setGeometry(20, 60, 83, 23);
        other->m_color = 0x00008000u;
        other->show();
        std::vector<Note> otherNotes;
        // The host's log covers its own picker, so the second one gets a separate list. That lets
        // the test tell which of the two opened.
        connect(other, &CColorPicker::notify, this, [&](int m, COLORREF c, int id) {
            otherNotes.push_back(Note{m, c, id});
        });
        const QPointF at(host->picker->rect().center());
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, host->picker->mapToGlobal(at),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(host->picker, &dbl);
        QVERIFY(CColorPicker::s_dblClkPending);
        const QPointF atOther(other->rect().center());
        // The second picker has seen no press of its own. The shared flag alone turns this release
        // into a click, and it is used up by it.
        QMouseEvent up(QEvent::MouseButtonRelease, atOther, other->mapToGlobal(atOther),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(other, &up);
        QVERIFY(!CColorPicker::s_dblClkPending);
        QVERIFY(host->notes.empty());
        QCOMPARE(otherNotes, (std::vector<Note>{{PICKMSG_OPENED, 0x00008000u, 1009}}));
        CColorPopup* popup = other->findChild<CColorPopup*>();
        QVERIFY(popup);
        QTest::keyClick(popup, Qt::Key_Escape);
        QCOMPARE(otherNotes.size(), std::size_t(3));
    }

    void spaceOnTheFocusedPickerOpensThePopup()
    {
        // StrongFocus lets the picker take the focus by Tab as well as by a click.
        QCOMPARE(host->picker->focusPolicy(), Qt::StrongFocus);
        host->picker->setFocus();
        // Sent to the window, which passes the key on to the widget with the focus, so this also
        // tests that the picker really has it.
        QTest::keyClick(host->windowHandle(), Qt::Key_Space);
        CColorPopup* popup = host->popup();
        QVERIFY(popup);
        QVERIFY(QTest::qWaitForWindowActive(popup));
        // Keys now reach the popup.
        QCOMPARE(QApplication::focusWidget(), popup);
        QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
        QCOMPARE(host->notes.size(), std::size_t(3));
        QCOMPARE(host->notes.back().message, PICKMSG_CANCELLED);
    }

    // Without a parent the picker works as usual: the popup opens and the chosen colour is stored.
    // Only the signal is missing.
    void pickerWithoutParentSendsNothing()
    {
        CColorPicker lone;
        QSignalSpy spy(&lone, &CColorPicker::notify);
        lone.setGeometry(300, 300, 83, 23);
        lone.show();
        QVERIFY(QTest::qWaitForWindowActive(&lone));
        // About the middle of the 83 by 23 pixel button.
        QTest::mouseClick(lone.windowHandle(), Qt::LeftButton, {}, QPoint(40, 11));
        CColorPopup* popup = lone.findChild<CColorPopup*>();
        QVERIFY(popup);
        QTest::mouseMove(popup->windowHandle(), CellCentre(popup, 6));
        QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {}, CellCentre(popup, 6));
        QCOMPARE(lone.m_color, COLORREF(0x0000FFFFu));
        QCOMPARE(spy.count(), 0);
    }

    void namedSignalsFollowNotify()
    {
        std::vector<Note> named;
        // Makes one slot for each signal: the message number is copied into it, while the list is
        // shared by reference. All four signals write to one list, so their order can be compared
        // too.
        auto rec = [&](int m) {
            return [&named, m](COLORREF c, int id) { named.push_back(Note{m, c, id}); };
        };
        connect(host->picker, &CColorPicker::opened, this, rec(PICKMSG_OPENED));
        connect(host->picker, &CColorPicker::closed, this, rec(PICKMSG_CLOSED));
        connect(host->picker, &CColorPicker::accepted, this, rec(PICKMSG_ACCEPTED));
        connect(host->picker, &CColorPicker::cancelled, this, rec(PICKMSG_CANCELLED));
        CColorPopup* popup = Open(0x00000000u);
        QVERIFY(popup);
        QTest::keyClick(popup, Qt::Key_Escape);
        // Escape ends the popup, so opened, closed and cancelled are compared here, each with the
        // colour and id that notify gave.
        QCOMPARE(named, host->notes);
        QCOMPARE(named.size(), std::size_t(3));
    }

    void chosenEntryDrawing_data()
    {
        QTest::addColumn<quint32>("color");
        QTest::addColumn<int>("chosen");
        QTest::newRow("entry 2") << quint32(0x00C0C0C0u) << 2;
        QTest::newRow("not in the table") << quint32(0x00400040u) << int(CUSTOM_INDEX);
        // Differs from entry 2 in the high byte alone, so the lookup in the table must compare all
        // 32 bits. The colour then counts as a custom one.
        QTest::newRow("high byte set") << quint32(0x01C0C0C0u) << int(CUSTOM_INDEX);
    }

    // No entry is hot here, so the drawing depends on the chosen entry alone. Exactly one of the
    // 16 cells or the custom entry has the sunken look.
    void chosenEntryDrawing()
    {
        QFETCH(quint32, color);
        QFETCH(int, chosen);
        CColorPopup* popup = Open(color);
        QVERIFY(popup);
        QCOMPARE(popup->ChosenIndex(), chosen);
        const QImage img = popup->grab().toImage();
        const QRgb face = PaletteRgb(popup, QPalette::Button);
        const QRgb light = PaletteRgb(popup, QPalette::Light);
        const QRgb shadow = PaletteRgb(popup, QPalette::Dark);
        const QRgb midlight = PaletteRgb(popup, QPalette::Midlight);
        // If two of these colours were equal, the pixel checks below could pass on a wrong
        // drawing.
        QVERIFY(light != face && midlight != face && shadow != face);
        // Each cell: background one pixel inside its top-left corner and
        // its top-left edge pixel.
        for (int i = 0; i < 16; ++i) {
            const picker::PickRect c = picker::CellRect(popup->Layout(), i);
            const bool isChosen = i == chosen;
            // The chosen cell looks sunken: light fill, dark top-left edge, light bottom-right
            // edge. The others have no edge at all. As right and bottom are exclusive, the last
            // pixel is at right - 1, bottom - 1.
            QCOMPARE(img.pixel(c.left + 1, c.top + 1), isChosen ? light : face);
            QCOMPARE(img.pixel(c.left, c.top), isChosen ? shadow : face);
            QCOMPARE(img.pixel(c.right - 1, c.bottom - 1), isChosen ? light : face);
            // The swatch: grey outline 3 pixels inside, the table colour within.
            QCOMPARE(img.pixel(c.left + 3, c.top + 3), shadow);
            // Twelve pixels in is the middle of a 24 pixel cell, well inside the swatch's outline.
            QCOMPARE(img.pixel(c.left + 12, c.top + 12),
                     QColor::fromRgb(ColorrefToArgb(POPUP_COLORS[std::size_t(i)])).rgb());
        }
        const picker::PickRect cr = popup->Layout().customRect;
        const int m = popup->Layout().margin;
        const bool customChosen = chosen == CUSTOM_INDEX;
        // r = custom rect, top + 2m, inset by 1: edge on its border, fill inside.
        QCOMPARE(img.pixel(cr.left + 1, cr.top + 2 * m + 1), customChosen ? shadow : face);
        QCOMPARE(img.pixel(cr.left + 2, cr.top + 2 * m + 2), customChosen ? midlight : face);
        // The separator.
        QCOMPARE(img.pixel(cr.left + 2 * m, cr.top), shadow);
        QCOMPARE(img.pixel(cr.left + 2 * m, cr.top + 1), light);
        QTest::keyClick(popup, Qt::Key_Escape);
    }

    void hotEntriesAndTheRaisedEdge()
    {
        CColorPopup* popup = Open(0x00C0C0C0u);
        QVERIFY(popup);
        QWindow* pw = popup->windowHandle();
        const QRgb face = PaletteRgb(popup, QPalette::Button);
        const QRgb light = PaletteRgb(popup, QPalette::Light);
        const QRgb dark = PaletteRgb(popup, QPalette::Dark);
        const QRgb midlight = PaletteRgb(popup, QPalette::Midlight);
        const QRgb shadow = PaletteRgb(popup, QPalette::Shadow);
        // Fill one pixel inside the top-left corner, then the top-left and
        // bottom-right edge pixels.
        const auto look = [&](const QImage& img, QRect r) {
            return std::vector<QRgb>{img.pixel(r.left() + 1, r.top() + 1),
                                     img.pixel(r.left(), r.top()),
                                     img.pixel(r.right(), r.bottom())};
        };
        const auto cell = [&](int i) {
            const picker::PickRect c = picker::CellRect(popup->Layout(), i);
            // QRect takes a width and a height, and its right() and bottom() are the last pixels
            // inside. That fits the exclusive edges of PickRect without a further - 1.
            return QRect(c.left, c.top, c.right - c.left, c.bottom - c.top);
        };
        // Raised and chosen have opposite edges: light then dark for raised, dark then light for
        // chosen. The chosen look also has a light fill.
        const std::vector<QRgb> raised{face, light, dark};
        const std::vector<QRgb> chosen{light, dark, light};
        const std::vector<QRgb> plain{face, face, face};

        // The chosen entry made hot shows raised on the face colour.
        QTest::mouseMove(pw, CellCentre(popup, 2));
        QImage img = popup->grab().toImage();
        QCOMPARE(look(img, cell(2)), raised);
        // Another entry hot: entry 2 is back to its chosen look.
        QTest::mouseMove(pw, CellCentre(popup, 5));
        img = popup->grab().toImage();
        QCOMPARE(look(img, cell(5)), raised);
        QCOMPARE(look(img, cell(2)), chosen);
        // The custom entry hot: r is its rectangle below the separator, inset by 1.
        QTest::mouseMove(pw, CustomCentre(popup));
        img = popup->grab().toImage();
        const picker::PickRect cr = popup->Layout().customRect;
        const int m = popup->Layout().margin;
        // With a margin of 2 this starts 4 pixels below the top of the custom rectangle, and the
        // inset moves it by one more, to (cr.left + 1, cr.top + 5).
        const QRect r =
            QRect(cr.left, cr.top + 2 * m, cr.right - cr.left, cr.bottom - cr.top - 2 * m)
                .adjusted(1, 1, -1, -1);
        QCOMPARE(look(img, r), raised);
        // An entry that is neither hot nor chosen loses its edge again when the pointer moves on.
        QCOMPARE(look(img, cell(5)), plain);
        // A raised edge along the whole window: outer and inner line.
        const int w = img.width();
        const int h = img.height();
        // The edge is two pixels thick, light towards the top left and dark towards the bottom
        // right, with different colours for the outer and the inner line.
        QCOMPARE(img.pixel(0, 0), midlight);
        QCOMPARE(img.pixel(1, 1), light);
        QCOMPARE(img.pixel(w - 1, h - 1), shadow);
        QCOMPARE(img.pixel(w - 2, h - 2), dark);
        QTest::keyClick(popup, Qt::Key_Escape);
    }

    void onlyTheLeftReleaseCounts()
    {
        CColorPopup* popup = Open(0x7F123456u);
        QVERIFY(popup);
        QTest::mouseMove(popup->windowHandle(), CellCentre(popup, 6));
        QTest::mouseClick(popup->windowHandle(), Qt::RightButton, {}, CellCentre(popup, 6));
        // A press or release of another button must not cancel outside the popup either, just as
        // it must not accept inside it.
        QTest::mouseClick(popup->windowHandle(), Qt::RightButton, {}, QPoint(-40, 50));
        QTest::mouseClick(popup->windowHandle(), Qt::MiddleButton, {}, CellCentre(popup, 6));
        // Still just the opened note after three clicks. The left click that follows shows that
        // the popup goes on working.
        QCOMPARE(host->notes.size(), std::size_t(1));
        QVERIFY(popup->isVisible());
        QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {}, CellCentre(popup, 6));
        QCOMPARE(host->notes.back(), (Note{PICKMSG_ACCEPTED, 0x0000FFFFu, kId}));
    }

    void popupAtTheScreensBottomRightLiesAboveThePicker()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        host->move(screen.right() - 100, screen.bottom() - 60);
        // The window system may carry out the move later, and the popup is placed from the
        // picker's position, so the test waits for the new one.
        QTRY_COMPARE(host->pos(), QPoint(screen.right() - 100, screen.bottom() - 60));
        CColorPopup* popup = Open(0);
        QVERIFY(popup);
        const QRect picker(host->picker->mapToGlobal(QPoint(0, 0)), host->picker->size());
        const QRect g = popup->geometry();
        // Makes sure the popup really would not fit to the right of the picker's left edge.
        // QRect::right() is the last pixel inside, hence the + 1 for the screen's edge.
        QVERIFY(picker.left() + g.width() > screen.right() + 1);
        // Sideways the popup is pushed back until it touches the screen's edge; in height it moves
        // above the picker, with no gap and no overlap.
        QCOMPARE(g.right(), screen.right());
        QCOMPARE(g.bottom() + 1, picker.top());
        QTest::keyClick(popup, Qt::Key_Escape);
    }

    void wideCaptionWidensThePopup()
    {
        const QFont saved = QApplication::font("QMessageBox");
        QFont big = saved;
        big.setPixelSize(60);
        // The popup takes its caption font from the one registered for QMessageBox, so a large
        // font there is enough to make the caption wider than the grid.
        QApplication::setFont(big, "QMessageBox");
        CColorPopup* popup = Open(0);
        // Put back before the first check, because a failed QVERIFY would return and leave the
        // large font to later tests.
        QApplication::setFont(saved, "QMessageBox");
        QVERIFY(popup);
        const QFontMetrics fm(big);
        const int tx = fm.horizontalAdvance(QStringLiteral("Other ..."));
        QVERIFY(tx > 96);
        const int m = popup->Layout().margin;
        QCOMPARE(popup->width(), tx + 2 * m);
        // The cells take 96 pixels and the caption one line of text; margins and separator add 9 *
        // m + 2, which is 20 for a margin of 2.
        QCOMPARE(popup->height(), 96 + fm.height() + 9 * m + 2);
        // The grid stays at the left; the custom entry spans the width.
        QCOMPARE(picker::CellRect(popup->Layout(), 3), (picker::PickRect{74, 2, 98, 26}));
        QCOMPARE(popup->Layout().customRect.right, tx + m);
        QTest::keyClick(popup, Qt::Key_Escape);
    }

    void popupLiesBelowThePickerWithTheCaptionFont()
    {
        CColorPopup* popup = Open(0);
        QVERIFY(popup);
        const QPoint below = host->picker->mapToGlobal(QPoint(0, host->picker->height()));
        QCOMPARE(popup->geometry().topLeft(), below);
        const picker::PickRect w = popup->Layout().windowRect;
        // The layout's window rectangle is in screen coordinates, so it can be compared directly
        // with the geometry of the popup.
        QCOMPARE(popup->geometry(), QRect(w.left, w.top, w.Width(), w.Height()));
        const QFontMetrics fm(QApplication::font("QMessageBox"));
        QCOMPARE(w.Height(), 96 + fm.height() + 9 * 2 + 2);
        // The minimum of 100 is the grid's 96 plus a margin of 2 on both sides. A caption wider
        // than the grid takes over from there.
        QCOMPARE(w.Width(), std::max(100, fm.horizontalAdvance(QStringLiteral("Other ...")) + 4));
        QTest::keyClick(popup, Qt::Key_Escape);
    }

    void deactivationCancels()
    {
        CColorPopup* popup = Open(0x7F123456u);
        QVERIFY(popup);
        QPointer<CColorPopup> guard(popup);
        QTest::mouseMove(popup->windowHandle(), CellCentre(popup, 9));
        // Emitted by hand, so the test needs no real loss of activation. The hot cell 9 must be
        // dropped in favour of the first colour.
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        std::vector<Note> expected{{PICKMSG_OPENED, 0x7F123456u, kId}};
        for (const Note& n : Closing(PICKMSG_CANCELLED, 0x7F123456u))
            expected.push_back(n);
        QCOMPARE(host->notes, expected);
        QVERIFY(Gone(guard));
        // A later change of state reaches no popup.
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(host->notes.size(), std::size_t(3));
    }

    // Keeps a special order of events: losing activation reports a cancel at once but leaves popup
    // and dialog open, and the dialog's own result is then reported as a second pair of notes.
    void deactivationDuringTheColourDialogReportsTwice()
    {
        CColorPopup* popup = Open(0x7F123456u);
        QVERIFY(popup);
        QPointer<CColorPopup> guard(popup);
        // The first arrow key makes the custom entry hot, so the Return below starts the colour
        // dialog.
        QTest::keyClick(popup, Qt::Key_Up);
        bool openAfterFirst = false;
        std::size_t notesAfterFirst = 0;
        ColorDialogDriver driver([&](QColorDialog* d) {
            emit qApp->applicationStateChanged(Qt::ApplicationInactive);
            // Counted inside the callback, while the dialog is still running, to show that the
            // cancel does not wait for its end: opened, closed and cancelled make three.
            notesAfterFirst = host->notes.size();
            openAfterFirst = guard && guard->isVisible() && d->isVisible();
            d->setCurrentColor(QColor(0x11, 0x22, 0x33));
            d->accept();
        });
        QTest::keyClick(popup, Qt::Key_Return);
        QVERIFY(driver.acted);
        QVERIFY(!driver.watchdogFired);
        QVERIFY(openAfterFirst);
        QCOMPARE(notesAfterFirst, std::size_t(3));
        std::vector<Note> expected{{PICKMSG_OPENED, 0x7F123456u, kId}};
        for (const Note& n : Closing(PICKMSG_CANCELLED, 0x7F123456u))
            expected.push_back(n);
        // The second pair brings the count to five. There is no second opened note, and the
        // dialog's 0x11, 0x22, 0x33 arrives as 0x00332211.
        for (const Note& n : Closing(PICKMSG_ACCEPTED, 0x00332211u))
            expected.push_back(n);
        QCOMPARE(host->notes, expected);
        // The later report wins: the picker keeps the dialog's colour although a cancel came
        // before it.
        QCOMPARE(host->picker->m_color, COLORREF(0x00332211u));
        QVERIFY(Gone(guard));
    }
};

// Creates the application object and runs the private slots as tests, with init() and cleanup()
// around each one and one run for every row of a _data slot. The moc file is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(ColorPickerTest)
#include "ColorPickerTest.moc"
