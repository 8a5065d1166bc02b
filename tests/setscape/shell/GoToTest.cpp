// SPDX-License-Identifier: GPL-3.0-or-later
// Go To and Copy Position through the real frame and view (offscreen): the
// menu's commands, the dialog typed into and pasted into, every view
// brought back bit for bit, refusals that change nothing, and a settings
// file that is never written.
#include "GoToDialogStep.h"
#include "engine/PositionText.h"
#include "engine/SpotRecord.h"
#include "goto/GoToFields.h"
#include "setscape/CommandIds.h"
#include "setscape/GoToDlg.h"
#include "setscape/MainFrame.h"
#include "setscape/SetscapeView.h"
#include "testsupport/MessageBoxAnswerer.h"
#include "testsupport/ViewGridCheck.h"
#include "testsupport/ViewerFrame.h"
#include "testsupport/ViewerTestMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <bit>
#include <functional>
#include <limits>
#include <memory>

namespace {

using namespace view_test;

// Drives the viewer's position commands from the menu through to the drawn pixels. Each test that
// opens the dialog hands GoTo() a lambda, which runs while the dialog is modal; GoTo() returns
// after the dialog has closed. The lambdas therefore store what they see in locals and the test
// checks those afterwards, since a failing QVERIFY would leave just the lambda. Renders are
// counted through commandStatesChanged, so a spy or its starting count has to be taken after
// Show(), which renders too. Views are compared as encoded bytes, not as doubles.
constexpr COLORREF kStoredIn = 0x7F123456;
// Both stored colours have a non-zero top byte, so a settings file rewritten with 24-bit colours
// would differ from the one written here.
constexpr COLORREF kStoredOut = 0x80ABCDEF;

// QString::arg fills the lowest-numbered marker left. The %20 of the escaped key names counts as
// marker 20, so the two calls fill %1 and %2 and leave the escapes alone; a third arg() call
// without a %3 in the text would overwrite them.
void WriteSettingsFile()
{
    // A small picture: the views at limit 32767 are drawn quickly.
    WriteViewerSettings(
        QStringLiteral("[General]\nIn%20Color=%1\nOut%20Color=%2\nForce%2024-bit=1\n"
                       "Zoom%20Rate=3\nMax%20Iterations=60\nWindow%20Size=128\n")
            .arg(kStoredIn)
            .arg(kStoredOut)
            .toLatin1());
}

// A file that cannot be opened gives a marker text, not an empty array, so it is not mistaken for
// an empty settings file.
QByteArray FileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Comparing the encoding tells -0.0 from 0.0 and lets a NaN equal itself when its payload is the
// same; comparing doubles with == does neither. The hex form keeps a failure message readable.
QByteArray Bytes(const SpotRecord& r)
{
    const SpotBytes b = EncodeSpotRecord(r);
    return QByteArray(reinterpret_cast<const char*>(b.data()), (qsizetype)b.size()).toHex();
}

// The half-width comes first here, while the dialog and the position text start with the centre.
// The default in colour has a non-zero top byte, so the rows that use it also check that this byte
// survives.
SpotRecord Spot(double scale, double re, double im, std::int32_t limit, COLORREF in = 0x01A0B0C0,
                COLORREF out = 0x00FF8F3F)
{
    SpotRecord r;
    r.scale = scale;
    r.centerX = re;
    r.centerY = im;
    r.inColor = in;
    r.outColor = out;
    r.maxIter = limit;
    return r;
}

// A view that differs from every spot of the tables in all six values.
SpotRecord Elsewhere()
{
    // A new table row must not reuse one of these values, such as limit 77 or half-width 0.375: a
    // Go To that left that field alone would then pass unnoticed.
    return Spot(0.375, -1.25, 0.0625, 77, 0x00102030, 0x00405060);
}

// Real key events are sent, so the text takes the path of a user's typing, which setText() would
// bypass. The Backspace matters for an empty text: keyClicks() then sends nothing, and the old
// content would merely stay selected.
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Reads the fields in the order of the go_to::Field values, which must run from 0 without gaps for
// the cast to hold. The result has the same form as Joined(), so the two can be compared directly.
QString FieldTextsOf(CGoToDlg& dialog)
{
    QStringList texts;
    for (std::size_t i = 0; i < go_to::kFieldCount; ++i)
        texts << dialog.Edit((go_to::Field)i)->text();
    return texts.join(QLatin1Char('|'));
}

// The expected side of a comparison with FieldTextsOf(); the separator must be the same in both.
QString Joined(const go_to::FieldTexts& texts)
{
    QStringList list;
    for (const std::string& t : texts)
        list << QString::fromStdString(t);
    return list.join(QLatin1Char('|'));
}

// Builds a double from its exact bit pattern, the way to get a NaN with a chosen payload:
// 0x7FF0000000000001 is a signalling NaN with payload 1.
double Bits(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

}  // namespace

// Lets a SpotRecord travel through QVariant, which addColumn and QFETCH use. It has to stand
// outside any namespace and ahead of its first use as a column type.
Q_DECLARE_METATYPE(SpotRecord)

class GoToTest : public QObject {
    Q_OBJECT

private:
    // The test owns the frame, so it can destroy it early with reset() and look at what closing
    // the viewer left on disk.
    std::unique_ptr<CMainFrame> OpenFrame() { return OpenViewerFrame(FrameReady::Active); }

    // Shows `spot` as Load Spot would, so that it is the view's.
    static void Show(CSetscapeView& view, const SpotRecord& spot)
    {
        // The values must be in place before the render, which draws from them. Afterwards the
        // view counts as having a picture, which Copy Position needs.
        ApplySpotRecord(view, spot);
        view.RenderPicture();
    }

private slots:
    // Qt Test calls this before each test function and each data row, so no row starts from
    // settings left by another.
    void init() { WriteSettingsFile(); }

    // Go To needs no picture; Copy Position, as Save Spot, does.
    void commandStates()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        frame->UpdateCommandStates();
        QVERIFY(frame->Action(ID_VIEW_GOTO)->isEnabled());
        QVERIFY(!frame->Action(ID_VIEW_COPYPOSITION)->isEnabled());
        Show(frame->m_wndView, Elsewhere());
        // The enabled flags are read after an explicit refresh, as Trigger() does before using an
        // action.
        frame->UpdateCommandStates();
        QVERIFY(frame->Action(ID_VIEW_COPYPOSITION)->isEnabled());
    }

    void copyPositionThenGoTo_data()
    {
        QTest::addColumn<SpotRecord>("spot");
        QTest::addColumn<bool>("paste");  // false: the numbers typed
        const double inf = std::numeric_limits<double>::infinity();
        const double max = std::numeric_limits<double>::max();
        // The values sit at the edges of what a double and the limit can hold. 5e-324 is the
        // smallest subnormal and 2.2250738585072009e-308 the largest; 0.1 + 0.2 is
        // 0.30000000000000004 and needs 17 digits to come back exactly.
        const struct {
            const char* name;
            SpotRecord spot;
        } views[] = {
            {"full view", Spot(2, 0, 0, 200)},
            {"seahorse valley", Spot(1e-10, -0.7436438870371587, 0.13182590420531198, 300)},
            {"negative zeros", Spot(-0.0, -0.0, -0.0, 50)},
            {"subnormals", Spot(5e-324, -4.9406564584124654e-324, 2.2250738585072009e-308, 20)},
            {"huge", Spot(max, -max, 1e308, 20)},
            {"limit 1", Spot(0.5, -0.1, 0.65, 1)},
            {"limit 32767 outside the set", Spot(0.25, 2.5, -2.5, 32767)},
            {"limit 32767 at the set's edge", Spot(0.001, -0.74364, 0.13182, 32767)},
            {"digits of a third", Spot(1.0 / 3, 0.1 + 0.2, -1.0 / 7, 99, 0x7F010203, 0xFE040506)},
            {"infinite half-width", Spot(inf, 0.25, 0, 40)},
            {"NaN centre with payload",
             Spot(1, Bits(0x7FF0000000000001), Bits(0xFFF8000000000000), 40)},
            {"limit 0", Spot(2, 0, 0, 0)},
        };
        // Two rows per view, pasted and typed, so the twelve views give 24 rows.
        for (const auto& v : views) {
            QTest::addRow("%s, pasted", v.name) << v.spot << true;
            QTest::addRow("%s, typed", v.name) << v.spot << false;
        }
    }

    // Copy Position on a view, then elsewhere, then Go To with the copied
    // text pasted (or its numbers typed): the spot's 40 bytes come back and
    // the picture is the literal grid's. Typed numbers keep the colours.
    void copyPositionThenGoTo()
    {
        QFETCH(SpotRecord, spot);
        QFETCH(bool, paste);
        // Taken before the frame opens, so a write during start-up would show up in the final
        // comparison too.
        const QByteArray settings = FileContent(ViewerSettingsPath());
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        Show(view, spot);
        // Without this, text left by an earlier row could pass for a copy that never happened.
        QApplication::clipboard()->clear();
        Trigger(*frame, ID_VIEW_COPYPOSITION);
        const QString copied = QApplication::clipboard()->text();
        // The clipboard's text is the position text setscape-render reads.
        const PositionTextResult read = ParsePositionText(copied.toStdString());
        QVERIFY2(read.record, read.error.c_str());
        QCOMPARE(Bytes(*read.record), Bytes(spot));

        // A pasted position brings all six values. The dialog has no field for the colours, so a
        // typed one keeps those of the view that was showing, here Elsewhere()'s.
        SpotRecord expected = spot;
        Show(view, Elsewhere());
        if (!paste) {
            expected.inColor = Elsewhere().inColor;
            expected.outColor = Elsewhere().outColor;
        }
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
        GoTo(*frame, [&](CGoToDlg& dialog) {
            QLineEdit* first = dialog.Edit(go_to::Field::CenterRe);
            if (paste) {
                // The paste goes into the first field alone, yet the whole position must arrive,
                // because the bytes are compared in full below.
                QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
            } else {
                // The typed texts are the ones the dialog itself would show for the spot, so this
                // also checks that they are precise enough to read back to the same bits.
                const go_to::FieldTexts texts = go_to::FormatFields(spot);
                for (std::size_t i = 0; i < go_to::kFieldCount; ++i)
                    TypeInto(dialog.Edit((go_to::Field)i), QString::fromStdString(texts[i]));
            }
            QTest::keyClick(dialog.Edit(go_to::Field::Iterations), Qt::Key_Return);
        });
        // The spy was made after the last Show(), so this one signal belongs to the Go To: it must
        // draw once, not once per changed field.
        QCOMPARE(renders.count(), 1);
        QCOMPARE(Bytes(SpotRecordFrom(view)), Bytes(expected));
        // A separate copy of the state gets the expected record applied, which gives reference
        // colour steps and a reference grid that do not depend on what the dialog did to the view.
        RenderState want = StateOf(view);
        ApplySpotRecord(want, expected);  // the colour steps too
        QVERIFY(SameBits(view.m_stepR, want.m_stepR) && SameBits(view.m_stepG, want.m_stepG) &&
                SameBits(view.m_stepB, want.m_stepB));
        // CompareWithGrid returns an empty string when the pixels match, so on a failure QCOMPARE
        // prints its description of the difference.
        QCOMPARE(CompareWithGrid(view.m_bitmap, QPoint(0, 0), LiteralGrid(want), view.m_size),
                 QString());
        // The move joins the history: Back returns to the view before.
        Trigger(*frame, ID_VIEW_BACK);
        QVERIFY(SameBits(view.m_scale, Elsewhere().scale));
        // The frame is destroyed before the file is read again, so that settings saved on closing
        // would be caught as well.
        frame.reset();
        QCOMPARE(FileContent(ViewerSettingsPath()), settings);
    }

    // The dialog opens on the view shown, before a picture and after one,
    // the colours named, owned by the frame; Cancel changes nothing.
    void theDialogShowsTheCurrentView()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
        // Both passes use the same frame, and the order matters: once Show() has run, the view has
        // a picture and the case without one cannot be tested.
        for (const bool picture : {false, true}) {
            if (picture)
                Show(view, Spot(0.0625, -0.7453, -0.0, 90, 0x01A0B0C0, 0x00FF8F3F));
            const SpotRecord shown = SpotRecordFrom(view);
            // Show() has already added to the spy's count in the second pass, so Cancel is
            // measured against this number and not against zero.
            const int rendersBefore = renders.count();
            QString fields, colors;
            // The flags start at the value that fails, so a step that never ran cannot pass.
            bool firstHasFocus = false, selected = false, owned = false, buttons = true;
            GoTo(*frame, [&](CGoToDlg& dialog) {
                // A modal dialog of the frame, with neither minimise nor maximise.
                owned = dialog.windowHandle() &&
                        dialog.windowHandle()->transientParent() == frame->windowHandle();
                buttons = dialog.windowFlags() &
                          (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
                fields = FieldTextsOf(dialog);
                colors = dialog.ColorsLabel()->text();
                // The wait of at most 10 s stays below the 20 s after which DialogStep closes the
                // dialog. It processes events, but DialogStep's ran flag keeps the step from being
                // started again.
                QLineEdit* first = dialog.Edit(go_to::Field::CenterRe);
                // Under X the focus comes with the window's activation.
                firstHasFocus = QTest::qWaitFor([first] { return first->hasFocus(); }, 10000);
                selected = first->selectedText() == first->text();
                QTest::keyClick(first, Qt::Key_Escape);
            });
            QCOMPARE(fields, Joined(go_to::FormatFields(shown)));
            QCOMPARE(colors, QStringLiteral("In Color %1, Out Color %2")
                                 .arg(QString::fromStdString(FormatPositionColor(shown.inColor)),
                                      QString::fromStdString(FormatPositionColor(shown.outColor))));
            QVERIFY(firstHasFocus);
            QVERIFY(selected);
            QVERIFY(owned);
            QVERIFY(!buttons);
            QCOMPARE(Bytes(SpotRecordFrom(view)), Bytes(shown));
            QCOMPARE(renders.count(), rendersBefore);
            // Cancel must not draw a first picture either: in the first pass the view is still
            // without one.
            QCOMPARE(view.m_noPicture, !picture);
        }
    }

    // Go To before the first picture draws it.
    void goToDrawsTheFirstPicture()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QVERIFY(view.m_noPicture);
        GoTo(*frame, [](CGoToDlg& dialog) {
            // Only the half-width changes; the other fields keep what the dialog was opened with,
            // so a view without a picture must already supply usable values.
            TypeInto(dialog.Edit(go_to::Field::HalfWidth), QStringLiteral("0.5"));
            QTest::keyClick(dialog.Edit(go_to::Field::HalfWidth), Qt::Key_Return);
        });
        QVERIFY(!view.m_noPicture);
        QCOMPARE(view.m_scale, 0.5);
        // The grid is worked out from the view's own state, so this shows that the picture fits
        // that state, while the line before shows that the state is the one asked for.
        QCOMPARE(CompareWithGrid(view.m_bitmap, QPoint(0, 0), LiteralGrid(view), view.m_size),
                 QString());
        frame->UpdateCommandStates();
        QVERIFY(frame->Action(ID_VIEW_COPYPOSITION)->isEnabled());
    }

    void refusalsChangeNothing_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");  // typed into the field, or pasted when multi-line
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");  // the field that has the focus after the message
        // The columns hold plain ints, so the field values are cast here and cast back in the
        // test.
        const int re = (int)go_to::Field::CenterRe, im = (int)go_to::Field::CenterIm,
                  half = (int)go_to::Field::HalfWidth, limit = (int)go_to::Field::Iterations;
        QTest::newRow("letters") << re << "abc"
                                 << "Center Re must be a decimal number, inf or nan, not 'abc'."
                                 << re;
        QTest::newRow("empty") << im << ""
                               << "Center Im must be a decimal number, inf or nan, not ''." << im;
        // Read as a double, 1e999 would overflow to infinity. Infinity is accepted when written as
        // inf, but not as the result of a number too large.
        QTest::newRow("too large") << half << "1e999"
                                   << "Half-width '1e999' is too large for a double." << half;
        // 1e-999 would round to zero, a different half-width from the one typed, so it is refused,
        // while the subnormal 5e-324 is accepted.
        QTest::newRow("half-width too small")
            << half << "1e-999"
            << "Half-width '1e-999' is too small for a double." << half;
        QTest::newRow("limit with a point")
            << limit << "12.5"
            << "Max Iterations must be a whole number from -2147483648 to 2147483647, not "
               "'12.5'."
            << limit;
        QTest::newRow("pasted text of another version")
            << re << "setscape-position=2\ncenter-re=0\n"
            << "The pasted position cannot be used: line 1: version 2 of the position text is "
               "not known here; this program reads version 1."
            << re;
        // The fault is a line that is absent, so the message names the key and gives no line
        // number.
        QTest::newRow("pasted text without a line")
            << im
            << "setscape-position=1\ncenter-re=0\ncenter-im=0\nhalf-width=2\niterations=9\n"
               "in-color=#000000\n"
            << "The pasted position cannot be used: the position has no out-color line." << im;
        QTest::newRow("pasted text with a bad number")
            << half
            << "setscape-position=1\ncenter-re=0\ncenter-im=0\nhalf-width=abc\niterations=9\n"
               "in-color=#000000\nout-color=#FFFFFF\n"
            << "The pasted position cannot be used: line 4: half-width must be a decimal "
               "number, inf or nan, not 'abc'."
            << half;
    }

    // A refused number or paste: one warning with its reason, the dialog
    // stays open with the field's focus (a paste leaves the fields as they
    // were), and after Cancel the view, its picture and the settings are
    // as they were.
    void refusalsChangeNothing()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, focus);
        const QByteArray settings = FileContent(ViewerSettingsPath());
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        Show(view, Elsewhere());
        const SpotRecord before = SpotRecordFrom(view);
        // A deep copy, so the reference shares no pixels with the view's bitmap.
        const QImage picture = view.m_bitmap.copy();
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
        // The line break in the row's text decides the route: with one the text is pasted, without
        // one it is typed and confirmed with Return.
        const bool pasted = text.contains(QLatin1Char('\n'));
        // Has to exist before the dialog step runs, because the warning comes up in the middle of
        // it and the lines after the key press expect it to be answered already.
        MessageBoxAnswerer answerer;
        bool stayed = false, focused = false;
        QString fieldsAfter;
        GoTo(*frame, [&](CGoToDlg& dialog) {
            QLineEdit* edit = dialog.Edit((go_to::Field)field);
            if (pasted) {
                QApplication::clipboard()->setText(text);
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            } else {
                TypeInto(edit, text);
                QTest::keyClick(edit, Qt::Key_Return);
            }
            stayed = dialog.isVisible();
            // focusWidget() names the dialog's own focus child whether or not the window is
            // active, so no waiting for activation is needed as it is with hasFocus().
            focused = dialog.focusWidget() == dialog.Edit((go_to::Field)focus);
            fieldsAfter = FieldTextsOf(dialog);
            // The refusal leaves the dialog open, so the step has to close it; otherwise GoTo()
            // would wait for DialogStep's time limit and fail.
            dialog.reject();
        });
        // The size is checked first because a failed QCOMPARE returns, which protects the access
        // to boxes[0] below.
        QCOMPARE(answerer.boxes.size(), size_t(1));
        QCOMPARE(answerer.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(answerer.boxes[0].title, QStringLiteral("Setscape"));
        QCOMPARE(answerer.boxes[0].text, message);
        QVERIFY(stayed);
        QVERIFY(focused);
        // A refused typed number stays in its field, so the fields equal the old view's only after
        // a refused paste.
        if (pasted)
            QCOMPARE(fieldsAfter, Joined(go_to::FormatFields(before)));
        QCOMPARE(Bytes(SpotRecordFrom(view)), Bytes(before));
        QVERIFY(view.m_bitmap == picture);
        QCOMPARE(renders.count(), 0);
        frame.reset();
        QCOMPARE(FileContent(ViewerSettingsPath()), settings);
    }

    // The field's own menu pastes a position whole too; a one-line text
    // is an ordinary paste into the field.
    void contextMenuPaste()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        Show(view, Elsewhere());
        const SpotRecord spot = Spot(0.125, -0.5, 0.5, 123, 0x00112233, 0x00445566);
        QString afterPosition, afterNumber;
        GoTo(*frame, [&](CGoToDlg& dialog) {
            QLineEdit* edit = dialog.Edit(go_to::Field::CenterIm);
            // The timer is set before the event is sent: the fields are read as soon as this
            // helper returns, so the menu has to open, be used and close within sendEvent().
            const auto pasteFromMenu = [&] {
                // Picks Paste from the field's menu once it shows.
                QTimer::singleShot(50, [] {
                    // The tab in the searched text separates the label from the shortcut, so an
                    // entry whose label merely begins with Paste is not picked.
                    QWidget* popup = QApplication::activePopupWidget();
                    if (popup)
                        for (QAction* action : popup->actions())
                            if (action->text().startsWith(QStringLiteral("&Paste\t")))
                                action->trigger();
                    // Triggering an action from code does not close its menu, so the popup is
                    // closed by hand.
                    if (popup)
                        popup->close();
                });
                QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                        edit->mapToGlobal(QPoint(2, 2)));
                QApplication::sendEvent(edit, &event);
            };
            QApplication::clipboard()->setText(QString::fromStdString(FormatPositionText(spot)));
            pasteFromMenu();
            afterPosition = FieldTextsOf(dialog) + QLatin1Char('|') + dialog.ColorsLabel()->text();
            QApplication::clipboard()->setText(QStringLiteral("7"));
            edit->setFocus();
            // With the cursor after "0.", pasting "7" at the cursor gives "0.7"; a paste that
            // replaced the field's content would give "7".
            edit->setText(QStringLiteral("0."));
            edit->setCursorPosition(2);
            pasteFromMenu();
            afterNumber = edit->text();
            dialog.reject();
        });
        // A COLORREF holds red in its lowest byte, so 0x00112233 reads #332211 when written red
        // first.
        QCOMPARE(afterPosition, Joined(go_to::FormatFields(spot)) +
                                    QStringLiteral("|In Color #332211, Out Color #665544"));
        QCOMPARE(afterNumber, QStringLiteral("0.7"));
        // The dialog had taken over the whole pasted position, yet after reject() the view still
        // has its old values.
        QCOMPARE(Bytes(SpotRecordFrom(view)), Bytes(Elsewhere()));
    }

    // On X the middle button pastes the selection: a position text there
    // is taken whole too. (Run under Xvfb; offscreen there is no selection.)
    void middleButtonPaste()
    {
        if (!QApplication::clipboard()->supportsSelection())
            QSKIP("no selection on this platform; the Xvfb run checks it");
        auto frame = OpenFrame();
        QVERIFY(frame);
        const SpotRecord spot = Spot(0.25, 0.125, -0.5, 64, 0x00010203, 0x00040506);
        QString after;
        GoTo(*frame, [&](CGoToDlg& dialog) {
            QApplication::clipboard()->setText(QString::fromStdString(FormatPositionText(spot)),
                                               QClipboard::Selection);
            QLineEdit* edit = dialog.Edit(go_to::Field::Iterations);
            // The selection may arrive through the event loop, so the click waits until the text
            // can be read back; the line break shows that it is the position text.
            QTRY_VERIFY_WITH_TIMEOUT(
                QApplication::clipboard()->text(QClipboard::Selection).contains(u'\n'), 20000);
            QTest::mouseClick(edit, Qt::MiddleButton, Qt::NoModifier, QPoint(4, 4));
            after = FieldTextsOf(dialog) + QLatin1Char('|') + dialog.ColorsLabel()->text();
            dialog.reject();
        });
        // All fields and both colours must change although the click went to the iterations field;
        // 0x00010203 again reads with red first, as #030201.
        QCOMPARE(after, Joined(go_to::FormatFields(spot)) +
                            QStringLiteral("|In Color #030201, Out Color #060504"));
    }
};

int main(int argc, char** argv)
{
    return RunViewerTest<GoToTest>(argc, argv, "goto-tests");
}

#include "GoToTest.moc"
