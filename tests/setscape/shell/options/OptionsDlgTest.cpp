// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests of the Options dialog on the offscreen platform: template
// layout, tab order and mnemonics, the clamps on leaving an edit and at OK,
// values handed in out of range, Defaults, the colour pickers, edits that are
// not integers, the up-down controls and the tool tips.
#include "options/OptionsDlg.h"
#include "options/UpDownCtrl.h"
#include "picker/ColorPopup.h"
#include "picker/PopupGeometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

// What the view hands in: every value distinct, the colours asymmetric with
// their high bytes set.
constexpr COLORREF kIn = 0x7F123456;
// Reads as red 0xEF, green 0xCD, blue 0xAB under a high byte of 0x80. No two bytes agree, so
// swapped channels or a masked high byte show up in the comparisons after OK.
constexpr COLORREF kOut = 0x80ABCDEF;
// These three lie inside the ranges the clamp tests expect (1 to 50, 1 to 32767, 128 to 1024), so
// an untouched field must come back unchanged. They also differ from the defaults 3, 200 and 400,
// so a field that Defaults skipped would be noticed.
constexpr int kZoom = 7;
constexpr int kIter = 345;
constexpr int kSize = 513;

// Sets the members only; the controls show them once the dialog runs, so this has to come before
// Session::Run. Tests that need other values overwrite single members afterwards. The force flag
// starts at 0 because Defaults sets it to 1.
void HandIn(COptionsDlg& dlg)
{
    dlg.m_inColor = kIn;
    dlg.m_outColor = kOut;
    dlg.m_zoomRate = kZoom;
    dlg.m_maxIter = kIter;
    dlg.m_size = kSize;
    dlg.m_force24 = 0;
}

// Null if the id belongs to another kind of widget. Callers pass ids of the three numeric edits
// and use the pointer unchecked.
QLineEdit* Edit(COptionsDlg& dlg, int id)
{
    return qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
}

QPushButton* Button(COptionsDlg& dlg, int id)
{
    return qobject_cast<QPushButton*>(dlg.GetDlgItem(id));
}

QCheckBox* Force24(COptionsDlg& dlg)
{
    return qobject_cast<QCheckBox*>(dlg.GetDlgItem(IDC_FORCE24));
}

// Compares the raw label text, so the ampersand of a mnemonic is part of the search: "&Zoom Rate"
// is found, "Zoom Rate" is not. Null if no label matches; the caller checks for that.
QLabel* Label(COptionsDlg& dlg, const QString& text)
{
    for (QLabel* l : dlg.findChildren<QLabel*>())
        if (l->text() == text)
            return l;
    return nullptr;
}

// Replaces the text of edit `id` by `text` as a user does: focus by Tab,
// select all, type (an empty text deletes the selection).
void Type(COptionsDlg& dlg, int id, const QString& text)
{
    QLineEdit* edit = Edit(dlg, id);
    // Moving the focus here also leaves whichever edit had it before, with the exchange and clamp
    // that leaving brings. Tests that call Type twice in a row depend on this.
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    // keyClicks with an empty string would send nothing and leave the old, selected text standing,
    // hence the explicit Delete.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

// The result is in dialog coordinates because the clicks are sent to the dialog's window; mapTo
// needs the dialog to be an ancestor of the widget.
QPoint CentreIn(COptionsDlg& dlg, QWidget* w)
{
    return w->mapTo(&dlg, w->rect().center());
}

// The click goes to the window, not to the button, so Qt finds the widget under the point and
// moves the focus as for a real mouse. The window handle exists only once the dialog has a native
// window, so call this from a running script.
void ClickButton(COptionsDlg& dlg, int id)
{
    QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, CentreIn(dlg, dlg.GetDlgItem(id)));
}

// Runs the dialog modally with `script` started once it is active, answers
// every message box with OK (recording its text) and rejects any dialog
// still open after ten seconds.
class Session : public QObject {
public:
    // The script runs inside the event loop of DoModal, so it has to end the dialog itself, by
    // reject() or through a button; otherwise Run returns only when the time limit closes it. The
    // return value is that of DoModal, IDOK or IDCANCEL in these tests.
    int Run(COptionsDlg& dlg, std::function<void(COptionsDlg&)> script)
    {
        // Queued before DoModal so that it fires once the modal loop turns. If the window never
        // becomes active the script is skipped, the time limit ends the dialog, and the variables
        // the script should have filled keep their initial values.
        QTimer::singleShot(0, &dlg, [&dlg, script] {
            if (QTest::qWaitForWindowActive(&dlg))
                script(dlg);
        });
        // Started before the dialog opens, so the ten seconds cover the wait for activation as
        // well as the script. Each Run restarts it.
        m_clock.start();
        QTimer poll;
        poll.setInterval(20);
        // Timers keep firing in nested event loops, so this also answers a box that opens while
        // the script itself sits in a qWait or qWaitFor.
        connect(&poll, &QTimer::timeout, this, [this, &dlg] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (box->isVisible()) {
                    // Text and title are read before the click because the click ends the box. The
                    // box must have an OK button, since the pointer is used unchecked.
                    messages << box->text();
                    titles << box->windowTitle();
                    box->button(QMessageBox::Ok)->click();
                }
            } else if (m_clock.elapsed() > 10000 && dlg.isVisible()) {
                // Reached only while no message box is the active modal widget, so a box is always
                // answered first, even past the limit. The flag is set before reject() because the
                // result alone, IDCANCEL, looks the same as a cancel by the script.
                watchdogFired = true;
                dlg.reject();
            }
        });
        poll.start();
        return dlg.DoModal();
    }

    // Waits until `count` messages have been answered.
    bool WaitForMessages(int count)
    {
        // The count is the total since the Session was created, not since this call. The wait is
        // longer than the ten-second limit, so if a message never comes the dialog is closed first
        // and false comes back later. Callers drop the result and compare the message list after
        // the run.
        return QTest::qWaitFor([&] { return messages.size() >= count; }, 20000);
    }

    // Waits until no button of `dlg` is held down: a mnemonic presses its
    // button and clicks it once the press has been shown.
    static bool WaitForClicks(COptionsDlg& dlg)
    {
        // Returns at once if nothing is down, which is the case after a mnemonic that leads to an
        // edit. The key has to be sent before the call, or there is no press to wait for.
        return QTest::qWaitFor(
            [&] {
                const QList<QAbstractButton*> buttons = dlg.findChildren<QAbstractButton*>();
                return std::none_of(buttons.begin(), buttons.end(),
                                    [](QAbstractButton* b) { return b->isDown(); });
            },
            20000);
    }

    // Parallel to titles: entry n of both comes from the same box. Neither list is cleared by Run,
    // so a test that runs a dialog twice uses a second Session to start from empty lists.
    QStringList messages;
    QStringList titles;
    bool watchdogFired = false;

private:
    QElapsedTimer m_clock;
};

// The ways notAnInteger leaves the invalid edit: Tab moves the focus on, Enter goes to OK with the
// focus still in the edit, and the mouse press on OK does both.
enum class Leave { Tab, Enter, MouseOk };

}  // namespace

// Needed so that QTest can store Leave in a data column and QFETCH can read it back. The macro has
// to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(Leave)

class OptionsDlgTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init before each test function and each data row, so the name is set even when a
    // single test is run alone. notAnInteger expects the same string as the title of the message
    // box.
    void init() { QApplication::setApplicationDisplayName(QStringLiteral("Setscape")); }

    void opensWithTheHandedInValuesAndFocusOnInColor()
    {
        COptionsDlg dlg;
        HandIn(dlg);
        // HandIn leaves 0, which would look the same as a box that was never set.
        dlg.m_force24 = 1;
        Session s;
        QString zoom, iter, size;
        bool checked = false, inFocus = false;
        COLORREF inPicker = 0, outPicker = 0;
        QColor swatch;
        // The script only collects; the comparisons wait until Run has returned. A failing
        // QCOMPARE returns from the function it stands in, and inside the lambda that would skip
        // reject() and leave the dialog open. The other tests follow the same pattern.
        const int result = s.Run(dlg, [&](COptionsDlg& d) {
            zoom = d.GetDlgItemText(IDC_ZOOM_RATE);
            iter = d.GetDlgItemText(IDC_MAX_ITER);
            size = d.GetDlgItemText(IDC_SCREEN_SIZE);
            checked = Force24(d)->isChecked();
            // Has to be read while the dialog is active; once it has ended the focus is gone.
            inFocus = QApplication::focusWidget() == &d.m_inPicker;
            inPicker = d.m_inPicker.m_color;
            outPicker = d.m_outPicker.m_color;
            const QImage face = d.m_inPicker.grab().toImage();
            // Samples the picker's drawn face 10 pixels from the left at mid height, a point that
            // must fall within the colour swatch. A change to how the picker lays out its face may
            // need another sample point.
            swatch = face.pixelColor(10, face.height() / 2);
            d.reject();
        });
        QCOMPARE(result, IDCANCEL);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Options"));
        QCOMPARE(zoom, QStringLiteral("7"));
        QCOMPARE(iter, QStringLiteral("345"));
        QCOMPARE(size, QStringLiteral("513"));
        QVERIFY(checked);
        QVERIFY(inFocus);
        QCOMPARE(inPicker, kIn);
        QCOMPARE(outPicker, kOut);
        // 0x7F123456 is red 0x56, green 0x34, blue 0x12.
        QCOMPARE(swatch, QColor(0x56, 0x34, 0x12));
        QCOMPARE(dlg.m_inPicker.GetDlgCtrlID(), IDC_IN_COLOR);
        QCOMPARE(dlg.m_outPicker.GetDlgCtrlID(), IDC_OUT_COLOR);
    }

    // Runs no event loop: the geometry is compared right after construction, so the controls must
    // be created and placed by the constructor.
    void templateLayout()
    {
        COptionsDlg dlg;
        // Expected rectangles are written in dialog units and converted with the dialog's own base
        // units, so the test follows the font the platform supplies instead of fixing pixel
        // values.
        const DialogBaseUnits u = dlg.BaseUnits();
        // Checked first because every expected rectangle below is derived from these two numbers.
        QVERIFY(u.avgCharWidth > 0 && u.charHeight > 0);
        const auto px = [&](DialogRect r) {
            const DialogRect p = DialogUnitsToPixels(r, u);
            return QRect(p.x, p.y, p.w, p.h);
        };
        QCOMPARE(dlg.size(), QSize(DialogUnitsToPixelsX(247, u), DialogUnitsToPixelsY(108, u)));

        struct Control {
            int id;
            QString text;
            DialogRect dlu;
        };
        const Control controls[] = {
            {IDC_IN_COLOR, QString(), {20, 15, 55, 14}},
            {IDC_OUT_COLOR, QString(), {20, 50, 55, 14}},
            {IDOK, QStringLiteral("OK"), {190, 10, 50, 14}},
            {IDCANCEL, QStringLiteral("Cancel"), {190, 30, 50, 14}},
            {IDC_DEFAULTS, QStringLiteral("&Defaults"), {190, 55, 50, 14}},
            {IDC_FORCE24, QStringLiteral("&Force 24-bit Save"), {10, 75, 70, 10}},
        };
        for (const Control& c : controls) {
            QWidget* w = dlg.GetDlgItem(c.id);
            QVERIFY2(w, qPrintable(QString::number(c.id)));
            QCOMPARE(w->geometry(), px(c.dlu));
            QCOMPARE(dlg.GetDlgItemText(c.id), c.text);
        }
        // Enter in an edit reaches OK only because OK is the default button, which the tests that
        // press Return in an edit rely on.
        QVERIFY(Button(dlg, IDOK)->isDefault());
        QVERIFY(!Button(dlg, IDCANCEL)->isDefault());

        // Each up-down sits on the right edge of its edit's template
        // rectangle, which the edit gives up.
        const std::pair<int, int> pairs[] = {{IDC_ZOOM_RATE, IDC_ZOOM_SPIN},
                                             {IDC_MAX_ITER, IDC_ITER_SPIN},
                                             {IDC_SCREEN_SIZE, IDC_SIZE_SPIN}};
        const int editY[] = {15, 50, 85};
        for (int i = 0; i < 3; ++i) {
            const QRect edit = px({120, editY[i], 50, 14});
            // Only the width of this rectangle is used. It starts at x 170, where the edit's
            // template rectangle of 120 plus 50 units ends.
            const int spinW = px({170, editY[i], 9, 14}).width();
            auto* spin = qobject_cast<UpDownCtrl*>(dlg.GetDlgItem(pairs[i].second));
            QVERIFY(spin);
            QCOMPARE(spin->GetBuddy(), Edit(dlg, pairs[i].first));
            // Say the template rectangle converts to x 240 and width 100, and the up-down to 18
            // pixels. The edit then keeps 82 pixels. QRect::right() is x + width - 1, here 339, so
            // the extra 1 in the next check puts the up-down at 322, directly after the edit.
            QCOMPARE(Edit(dlg, pairs[i].first)->geometry(), edit.adjusted(0, 0, -spinW, 0));
            QCOMPARE(spin->geometry(),
                     QRect(edit.right() + 1 - spinW, edit.top(), spinW, edit.height()));
            QVERIFY(Edit(dlg, pairs[i].first)->alignment() & Qt::AlignRight);
        }

        struct Static {
            QString text;
            DialogRect dlu;
            // Zero stands for a label without a buddy. The three labels that have one are those
            // with a mnemonic, because QLabel passes the focus of its mnemonic to the buddy.
            int buddy;
        };
        const Static statics[] = {
            {QStringLiteral("In Color"), {10, 5, 25, 8}, 0},
            {QStringLiteral("Out Color"), {10, 40, 30, 8}, 0},
            {QStringLiteral("&Zoom Rate"), {110, 5, 36, 8}, IDC_ZOOM_RATE},
            {QStringLiteral("&Max Iterations"), {110, 40, 45, 8}, IDC_MAX_ITER},
            {QStringLiteral("S&creen Size"), {110, 75, 39, 8}, IDC_SCREEN_SIZE},
        };
        for (const Static& s : statics) {
            QLabel* label = Label(dlg, s.text);
            QVERIFY2(label, qPrintable(s.text));
            QCOMPARE(label->geometry(), px(s.dlu));
            QCOMPARE(label->buddy(), s.buddy ? dlg.GetDlgItem(s.buddy) : nullptr);
        }
        QFrame* separator = nullptr;
        // QLabel derives from QFrame, so this search returns the labels as well; the frame shape
        // singles out the vertical line.
        for (QFrame* f : dlg.findChildren<QFrame*>())
            if (f->frameShape() == QFrame::VLine)
                separator = f;
        QVERIFY(separator);
        // Position and height are pinned to the template; the width is left out of the comparison,
        // so the line may be drawn wider or narrower than one unit.
        QCOMPARE(separator->geometry().topLeft(), px({175, 5, 1, 95}).topLeft());
        QCOMPARE(separator->height(), px({175, 5, 1, 95}).height());
    }

    void tabOrderIsTemplateOrder()
    {
        COptionsDlg dlg;
        HandIn(dlg);
        Session s;
        QList<QWidget*> visited;
        s.Run(dlg, [&](COptionsDlg& d) {
            // There are nine tab stops. The tenth pass records where the ninth Tab led, which
            // proves that the order wraps back to the first picker. The up-downs must not appear
            // among them.
            for (int i = 0; i < 10; ++i) {
                visited << QApplication::focusWidget();
                // The handed-in numbers are all valid, so passing through the edits raises no
                // message that would interrupt the walk.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            d.reject();
        });
        const QList<QWidget*> expected{&dlg.m_inPicker,
                                       &dlg.m_outPicker,
                                       dlg.GetDlgItem(IDC_ZOOM_RATE),
                                       dlg.GetDlgItem(IDC_MAX_ITER),
                                       dlg.GetDlgItem(IDC_SCREEN_SIZE),
                                       dlg.GetDlgItem(IDOK),
                                       dlg.GetDlgItem(IDCANCEL),
                                       dlg.GetDlgItem(IDC_DEFAULTS),
                                       dlg.GetDlgItem(IDC_FORCE24),
                                       &dlg.m_inPicker};
        QCOMPARE(visited, expected);
    }

    void mnemonics_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("focusId");  // 0: the focus is not checked
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("zoom");
        // The first three rows go to edits and must change nothing else, so the box stays
        // unchecked and Zoom Rate keeps the 7 from HandIn.
        QTest::newRow("Alt+Z") << int(Qt::Key_Z) << IDC_ZOOM_RATE << false << "7";
        QTest::newRow("Alt+M") << int(Qt::Key_M) << IDC_MAX_ITER << false << "7";
        QTest::newRow("Alt+C") << int(Qt::Key_C) << IDC_SCREEN_SIZE << false << "7";
        // The last two rows press buttons. Alt+F toggles the box from 0 to checked and leaves the
        // zoom alone; Alt+D runs Defaults, which checks the box and also puts 3 into Zoom Rate.
        QTest::newRow("Alt+F") << int(Qt::Key_F) << 0 << true << "7";
        QTest::newRow("Alt+D") << int(Qt::Key_D) << 0 << true << "3";
    }

    void mnemonics()
    {
        QFETCH(int, key);
        QFETCH(int, focusId);
        QFETCH(bool, checked);
        QFETCH(QString, zoom);
        COptionsDlg dlg;
        HandIn(dlg);
        Session s;
        QWidget* focus = nullptr;
        bool checkedNow = false;
        QString zoomNow, selected;
        s.Run(dlg, [&](COptionsDlg& d) {
            // Sent to the dialog, not to an edit, so the key has to be resolved as a mnemonic of
            // the window and is not typed anywhere.
            QTest::keyClick(&d, Qt::Key(key), Qt::AltModifier);
            // A button's mnemonic clicks it after a short animation.
            if (!Session::WaitForClicks(d))
                qWarning("a button stayed down");
            focus = QApplication::focusWidget();
            checkedNow = Force24(d)->isChecked();
            zoomNow = d.GetDlgItemText(IDC_ZOOM_RATE);
            if (auto* edit = qobject_cast<QLineEdit*>(focus))
                selected = edit->selectedText();
            d.reject();
        });
        // The focus is compared only for the rows that lead to an edit; for these the whole text
        // must also be selected.
        if (focusId) {
            QCOMPARE(focus, dlg.GetDlgItem(focusId));
            // An edit reached by its label is selected for typing over.
            QCOMPARE(selected, qobject_cast<QLineEdit*>(focus)->text());
        }
        QCOMPARE(checkedNow, checked);
        QCOMPARE(zoomNow, zoom);
    }

    // The rows take each field at both ends of its range and beyond them. A value within the range
    // must leave the text exactly as typed, which the leading zeros of "00050" make visible:
    // rewriting the number would give "50".
    void clampOnLeavingAnEdit_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zoom 0") << IDC_ZOOM_RATE << "0"
                                << "1";
        QTest::newRow("zoom 51") << IDC_ZOOM_RATE << "51"
                                 << "50";
        QTest::newRow("zoom 50") << IDC_ZOOM_RATE << "50"
                                 << "50";
        QTest::newRow("zoom 1") << IDC_ZOOM_RATE << "1"
                                << "1";
        QTest::newRow("zoom 00050") << IDC_ZOOM_RATE << "00050"
                                    << "00050";
        QTest::newRow("iter 40000") << IDC_MAX_ITER << "40000"
                                    << "32767";
        QTest::newRow("iter 0") << IDC_MAX_ITER << "0"
                                << "1";
        QTest::newRow("iter 32767") << IDC_MAX_ITER << "32767"
                                    << "32767";
        QTest::newRow("iter 1") << IDC_MAX_ITER << "1"
                                << "1";
        // Too large for an int. The test expects the member to stop at INT_MAX, 2147483647, and
        // the clamp then to write 32767 into the edit.
        QTest::newRow("iter huge") << IDC_MAX_ITER << "99999999999"
                                   << "32767";
        QTest::newRow("size 127") << IDC_SCREEN_SIZE << "127"
                                  << "128";
        QTest::newRow("size 1025") << IDC_SCREEN_SIZE << "1025"
                                   << "1024";
        QTest::newRow("size 128") << IDC_SCREEN_SIZE << "128"
                                  << "128";
        QTest::newRow("size 1024") << IDC_SCREEN_SIZE << "1024"
                                   << "1024";
    }

    void clampOnLeavingAnEdit()
    {
        QFETCH(int, id);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        COptionsDlg dlg;
        HandIn(dlg);
        Session s;
        QString before, after;
        int member = 0;
        const int result = s.Run(dlg, [&](COptionsDlg& d) {
            Type(d, id, typed);
            before = d.GetDlgItemText(id);
            QTest::keyClick(Edit(d, id), Qt::Key_Tab);
            after = d.GetDlgItemText(id);
            // Member and text differ at this point for a clamped value: after typing 51 into Zoom
            // Rate and pressing Tab the edit shows 50 while m_zoomRate is 51.
            member =
                id == IDC_ZOOM_RATE ? d.m_zoomRate : (id == IDC_MAX_ITER ? d.m_maxIter : d.m_size);
            d.reject();
        });
        QCOMPARE(result, IDCANCEL);
        QCOMPARE(before, typed);
        QCOMPARE(after, shown);
        // The exchange runs before the clamp: the member holds what was typed
        // until the next exchange.
        QCOMPARE(qint64(member), qMin<qint64>(typed.toLongLong(), INT_MAX));
        // A number out of range is corrected without a message; only text that is no integer
        // brings one up.
        QVERIFY(s.messages.isEmpty());
    }

    void enterInAnEditClampsAtOk()
    {
        COptionsDlg dlg;
        HandIn(dlg);
        Session s;
        QWidget* focusAtOk = nullptr;
        QString textAtOk;
        // The pressed signal comes before the click is handled, so it catches the state between
        // the key and the work of OK. Enter does not move the focus: the edit is not left, "2000"
        // still stands, and the clamp to 1024 has to come from OK itself.
        connect(Button(dlg, IDOK), &QPushButton::pressed, this, [&] {
            focusAtOk = QApplication::focusWidget();
            textAtOk = dlg.GetDlgItemText(IDC_SCREEN_SIZE);
        });
        const int result = s.Run(dlg, [&](COptionsDlg& d) {
            Type(d, IDC_SCREEN_SIZE, QStringLiteral("2000"));
            QTest::keyClick(Edit(d, IDC_SCREEN_SIZE), Qt::Key_Return);
        });
        QCOMPARE(result, IDOK);
        QCOMPARE(focusAtOk, dlg.GetDlgItem(IDC_SCREEN_SIZE));
        QCOMPARE(textAtOk, QStringLiteral("2000"));
        // The controls outlive the modal run, so the text can still be read here. OK has to
        // correct both the edit and the member, not just one of them.
        QCOMPARE(dlg.GetDlgItemText(IDC_SCREEN_SIZE), QStringLiteral("1024"));
        QCOMPARE(dlg.m_size, 1024);
        QCOMPARE(dlg.m_zoomRate, kZoom);
        QCOMPARE(dlg.m_maxIter, kIter);
        QCOMPARE(dlg.m_force24, 0);
        QCOMPARE(dlg.m_inColor, kIn);
        QCOMPARE(dlg.m_outColor, kOut);
        QVERIFY(!s.watchdogFired);
    }

    void okByMouseClampsOnLeavingTheEdit()
    {
        COptionsDlg dlg;
        HandIn(dlg);
        Session s;
        QString afterPress;
        const int result = s.Run(dlg, [&](COptionsDlg& d) {
            Type(d, IDC_SCREEN_SIZE, QStringLiteral("2000"));
            const QPoint ok = CentreIn(d, d.GetDlgItem(IDOK));
            // Press and release are sent apart to read the text in between. The press alone takes
            // the focus from the edit and so clamps 2000 to 1024, before the release clicks OK.
            // With Enter the same correction comes later.
            QTest::mousePress(d.windowHandle(), Qt::LeftButton, {}, ok);
            afterPress = d.GetDlgItemText(IDC_SCREEN_SIZE);
            QTest::mouseRelease(d.windowHandle(), Qt::LeftButton, {}, ok);
        });
        QCOMPARE(result, IDOK);
        QCOMPARE(afterPress, QStringLiteral("1024"));
        QCOMPARE(dlg.m_size, 1024);
        QCOMPARE(dlg.m_inColor, kIn);
        QCOMPARE(dlg.m_outColor, kOut);
    }

    void cancelAfterAnOutOfRangeEdit()
    {
        COptionsDlg dlg;
        HandIn(dlg);
        Session s;
        QString afterPress;
        const int result = s.Run(dlg, [&](COptionsDlg& d) {
            // Even on the way to Cancel the press counts as leaving the edit, so the visible 0
            // becomes 1 although the dialog is then dismissed. Compare endingInAnEditIsNoLeaving,
            // where Escape leaves the text alone.
            Type(d, IDC_ZOOM_RATE, QStringLiteral("0"));
            const QPoint cancel = CentreIn(d, d.GetDlgItem(IDCANCEL));
            QTest::mousePress(d.windowHandle(), Qt::LeftButton, {}, cancel);
            afterPress = d.GetDlgItemText(IDC_ZOOM_RATE);
            QTest::mouseRelease(d.windowHandle(), Qt::LeftButton, {}, cancel);
        });
        QCOMPARE(result, IDCANCEL);
        QCOMPARE(afterPress, QStringLiteral("1"));
        QVERIFY(s.messages.isEmpty());
    }

    void valuesHandedInOutOfRange_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("iter");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("force24");
        QTest::addColumn<int>("zoomOut");
        QTest::addColumn<int>("iterOut");
        QTest::addColumn<int>("sizeOut");
        QTest::addColumn<int>("force24Out");
        // The first four numbers are handed in, the last four expected after OK, in the order
        // zoom, iterations, size, force flag. Here 0 becomes 1, 40000 becomes 32767, and 400 and 1
        // stay.
        QTest::newRow("zoom 0, iter 40000") << 0 << 40000 << 400 << 1 << 1 << 32767 << 400 << 1;
        QTest::newRow("negatives") << -5 << -1 << 100 << 0 << 1 << 1 << 128 << 0;
        QTest::newRow("int ends") << INT_MAX << INT_MIN << 5000 << 1 << 50 << 1 << 1024 << 1;
        // Any nonzero flag shows as a checked box and comes back as 1, so neither 5 nor -1
        // survives the round trip.
        QTest::newRow("force24 5") << 3 << 200 << 400 << 5 << 3 << 200 << 400 << 1;
        QTest::newRow("force24 -1") << 3 << 200 << 400 << -1 << 3 << 200 << 400 << 1;
    }

    void valuesHandedInOutOfRange()
    {
        QFETCH(int, zoom);
        QFETCH(int, iter);
        QFETCH(int, size);
        QFETCH(int, force24);
        QFETCH(int, zoomOut);
        QFETCH(int, iterOut);
        QFETCH(int, sizeOut);
        QFETCH(int, force24Out);
        COptionsDlg dlg;
        HandIn(dlg);
        dlg.m_zoomRate = zoom;
        dlg.m_maxIter = iter;
        dlg.m_size = size;
        dlg.m_force24 = force24;
        Session s;
        QStringList shown;
        bool checked = false;
        const int result = s.Run(dlg, [&](COptionsDlg& d) {
            // Values out of range appear unchanged when the dialog opens: -5 is shown as "-5".
            shown << d.GetDlgItemText(IDC_ZOOM_RATE) << d.GetDlgItemText(IDC_MAX_ITER)
                  << d.GetDlgItemText(IDC_SCREEN_SIZE);
            checked = Force24(d)->isChecked();
            // No edit has had the focus during this run, so the corrected members can only come
            // from the clamp at OK, not from leaving an edit.
            ClickButton(d, IDOK);
        });
        QCOMPARE(result, IDOK);
        QCOMPARE(shown, (QStringList{QString::number(zoom), QString::number(iter),
                                     QString::number(size)}));
        QCOMPARE(checked, force24 != 0);
        QCOMPARE(dlg.m_zoomRate, zoomOut);
        QCOMPARE(dlg.m_maxIter, iterOut);
        QCOMPARE(dlg.m_size, sizeOut);
        QCOMPARE(dlg.m_force24, force24Out);
        QCOMPARE(dlg.m_inColor, kIn);
        QCOMPARE(dlg.m_outColor, kOut);
    }

    void defaults_data()
    {
        QTest::addColumn<int>("end");
        QTest::newRow("then OK") << IDOK;
        QTest::newRow("then Cancel") << IDCANCEL;
    }

    // Defaults writes to the controls alone. The members follow at OK, and after Cancel they must
    // still hold what HandIn gave them, although the controls show the defaults in both cases.
    void defaults()
    {
        QFETCH(int, end);
        COptionsDlg dlg;
        HandIn(dlg);
        Session s;
        QStringList texts;
        COLORREF inPicker = 0, outPicker = 0;
        int zoomMember = 0;
        const int result = s.Run(dlg, [&](COptionsDlg& d) {
            ClickButton(d, IDC_DEFAULTS);
            texts << d.GetDlgItemText(IDC_ZOOM_RATE) << d.GetDlgItemText(IDC_MAX_ITER)
                  << d.GetDlgItemText(IDC_SCREEN_SIZE);
            inPicker = d.m_inPicker.m_color;
            outPicker = d.m_outPicker.m_color;
            // Defaults does not exchange.
            zoomMember = d.m_zoomRate;
            ClickButton(d, end);
        });
        QCOMPARE(result, end);
        QCOMPARE(texts, (QStringList{"3", "200", "400"}));
        QCOMPARE(inPicker, COLORREF(0x00400040));
        QCOMPARE(outPicker, COLORREF(0x00C0C0C0));
        QCOMPARE(zoomMember, kZoom);
        // Holds for both rows: the box keeps its state after the dialog ends, while after Cancel
        // m_force24 is still 0.
        QVERIFY(Force24(dlg)->isChecked());
        if (end == IDOK) {
            QCOMPARE(dlg.m_inColor, COLORREF(0x00400040));
            QCOMPARE(dlg.m_outColor, COLORREF(0x00C0C0C0));
            QCOMPARE(dlg.m_force24, 1);
            QCOMPARE(dlg.m_zoomRate, 3);
            QCOMPARE(dlg.m_maxIter, 200);
            QCOMPARE(dlg.m_size, 400);
        } else {
            // Cancel leaves the numbers as handed in.
            QCOMPARE(dlg.m_zoomRate, kZoom);
            QCOMPARE(dlg.m_maxIter, kIter);
            QCOMPARE(dlg.m_size, kSize);
            QCOMPARE(dlg.m_force24, 0);
        }
    }

    void colourChosenInAPicker_data()
    {
        QTest::addColumn<int>("end");
        QTest::newRow("then OK") << IDOK;
        QTest::newRow("then Cancel") << IDCANCEL;
    }

    void colourChosenInAPicker()
    {
        QFETCH(int, end);
        COptionsDlg dlg;
        HandIn(dlg);
        Session s;
        COLORREF shown = 0;
        const int cell = 6;  // yellow: red and blue differ
        const COLORREF chosen = POPUP_COLORS[cell];
        // Guards the test itself: if the chosen colour equalled the one handed in, the comparisons
        // could not tell whether the choice had any effect.
        QVERIFY(chosen != kIn);
        const int result = s.Run(dlg, [&](COptionsDlg& d) {
            QTest::mouseClick(d.windowHandle(), Qt::LeftButton, {}, CentreIn(d, &d.m_inPicker));
            // The popup is looked up as a child of the picker. If it is missing or never becomes
            // active the dialog is rejected with the shown colour still 0, so the comparison with
            // the chosen colour fails even in the Cancel row.
            CColorPopup* popup = d.m_inPicker.findChild<CColorPopup*>();
            if (!popup || !QTest::qWaitForWindowActive(popup)) {
                d.reject();
                return;
            }
            // The cell rectangle comes from the popup's own layout and is in popup coordinates, so
            // the click below goes to the popup's window and not to the dialog's.
            const picker::PickRect r = picker::CellRect(popup->Layout(), cell);
            QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {},
                              QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
            // Carries out a deletion the popup may have posted with deleteLater, so that the wait
            // below can see it gone without returning to an outer event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Both conditions are needed before the next click: the popup must no longer exist and
            // the dialog must be active again.
            if (!QTest::qWaitFor([&] { return !d.m_inPicker.findChild<CColorPopup*>(); }) ||
                !QTest::qWaitForWindowActive(&d)) {
                d.reject();
                return;
            }
            shown = d.m_inPicker.m_color;
            ClickButton(d, end);
        });
        QCOMPARE(result, end);
        QCOMPARE(shown, chosen);
        // The picker shows the chosen colour in both rows, but only OK carries it into m_inColor.
        QCOMPARE(dlg.m_inColor, end == IDOK ? chosen : kIn);
        QCOMPARE(dlg.m_outColor, kOut);
    }

    void notAnInteger_data()
    {
        QTest::addColumn<Leave>("leave");
        QTest::newRow("Tab") << Leave::Tab;
        QTest::newRow("Enter") << Leave::Enter;
        QTest::newRow("mouse on OK") << Leave::MouseOk;
    }

    void notAnInteger()
    {
        QFETCH(Leave, leave);
        COptionsDlg dlg;
        HandIn(dlg);
        Session s;
        bool open = false;
        QWidget* focus = nullptr;
        int zoomMember = 0;
        int messagesBeforeFix = 0;
        const int result = s.Run(dlg, [&](COptionsDlg& d) {
            // Emptying Zoom Rate and then typing into Max Iterations already leaves the invalid
            // edit once. The focus then goes back and the edit is left again in the chosen way,
            // yet the test expects a single message in total.
            Type(d, IDC_ZOOM_RATE, QString());
            Type(d, IDC_MAX_ITER, QStringLiteral("40000"));
            QLineEdit* zoom = Edit(d, IDC_ZOOM_RATE);
            zoom->setFocus(Qt::MouseFocusReason);
            switch (leave) {
            case Leave::Tab: QTest::keyClick(zoom, Qt::Key_Tab); break;
            case Leave::Enter: QTest::keyClick(zoom, Qt::Key_Return); break;
            case Leave::MouseOk: ClickButton(d, IDOK); break;
            }
            s.WaitForMessages(1);
            // After its message is answered the failing edit has to get the focus back, whichever
            // way it was left. Typing the correction below depends on that.
            if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == zoom; }, 20000))
                qWarning("the edit did not get the focus back");
            // A second message would come at once: its absence is looked
            // for over a short span.
            QTest::qWait(200);
            // Counted before the correction, so that a message raised by the correction itself
            // could not be mistaken for one of the leaving. The full list is compared again after
            // the run.
            messagesBeforeFix = int(s.messages.size());
            open = d.isVisible();
            focus = QApplication::focusWidget();
            // The failed exchange must not touch the member: it still holds 7, not 0.
            zoomMember = d.m_zoomRate;
            // Correcting the field lets OK through.
            QTest::keyClicks(zoom, QStringLiteral("12"));
            QTest::keyClick(zoom, Qt::Key_Return);
        });
        QCOMPARE(messagesBeforeFix, 1);
        QCOMPARE(s.messages, QStringList{QStringLiteral("Please enter an integer.")});
        QCOMPARE(s.titles, QStringList{QStringLiteral("Setscape")});
        QVERIFY(open);
        QCOMPARE(focus, dlg.GetDlgItem(IDC_ZOOM_RATE));
        QCOMPARE(zoomMember, kZoom);
        QCOMPARE(result, IDOK);
        QCOMPARE(dlg.m_zoomRate, 12);
        // The 40000 typed before the message stood in its edit all along; the exchange that gets
        // through at the final OK takes it in and clamps it.
        QCOMPARE(dlg.m_maxIter, 32767);
        QVERIFY(!s.watchdogFired);
    }

    void typingAcceptsDigitsOnly()
    {
        COptionsDlg dlg;
        HandIn(dlg);
        Session s;
        QString text;
        s.Run(dlg, [&](COptionsDlg& d) {
            // Refused characters are dropped one by one without stopping the rest: of these eight
            // only 1, 2 and 3 stay. A minus sign cannot be typed either, so a negative number can
            // only be handed in.
            Type(d, IDC_MAX_ITER, QStringLiteral("-1a2 .3,"));
            text = d.GetDlgItemText(IDC_MAX_ITER);
            d.reject();
        });
        QCOMPARE(text, QStringLiteral("123"));
    }

    void upDown_data()
    {
        QTest::addColumn<int>("spinId");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("iter");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("steps");  // u/d: arrow buttons, U/D: keys in the edit
        QTest::addColumn<QString>("shown");
        QTest::newRow("zoom up") << IDC_ZOOM_SPIN << 3 << 200 << 400 << "u"
                                 << "4";
        QTest::newRow("zoom down key") << IDC_ZOOM_SPIN << 3 << 200 << 400 << "D"
                                       << "2";
        // From 49 the first click gives 50; the key and the second click then change nothing. The
        // value stops at the end and does not wrap to 1.
        QTest::newRow("zoom stops at 50") << IDC_ZOOM_SPIN << 49 << 200 << 400 << "uUu"
                                          << "50";
        QTest::newRow("zoom stops at 1") << IDC_ZOOM_SPIN << 2 << 200 << 400 << "dDd"
                                         << "1";
        QTest::newRow("zoom 0 up") << IDC_ZOOM_SPIN << 0 << 200 << 400 << "u"
                                   << "1";
        // One step down from 40000 is 39999, still above the range, so the result is the upper
        // end, 32767.
        QTest::newRow("iter 40000 down") << IDC_ITER_SPIN << 3 << 40000 << 400 << "d"
                                         << "32767";
        QTest::newRow("iter at 32767") << IDC_ITER_SPIN << 3 << 32767 << 400 << "U"
                                       << "32767";
        // Steps from 999 over 1000 to 1001 and so also checks that no thousands separator gets
        // into the text.
        QTest::newRow("size 999 up") << IDC_SIZE_SPIN << 3 << 200 << 999 << "uU"
                                     << "1001";
        QTest::newRow("size at 128") << IDC_SIZE_SPIN << 3 << 200 << 128 << "d"
                                     << "128";
        QTest::newRow("size 1023") << IDC_SIZE_SPIN << 3 << 200 << 1023 << "uu"
                                   << "1024";
    }

    void upDown()
    {
        QFETCH(int, spinId);
        QFETCH(int, zoom);
        QFETCH(int, iter);
        QFETCH(int, size);
        QFETCH(QString, steps);
        QFETCH(QString, shown);
        COptionsDlg dlg;
        HandIn(dlg);
        dlg.m_zoomRate = zoom;
        dlg.m_maxIter = iter;
        dlg.m_size = size;
        Session s;
        QString text;
        QWidget* focusAfterButton = nullptr;
        s.Run(dlg, [&](COptionsDlg& d) {
            auto* spin = qobject_cast<UpDownCtrl*>(d.GetDlgItem(spinId));
            // The edit is reached through the up-down's buddy, so a wrong pairing would show as a
            // wrong text.
            QLineEdit* edit = qobject_cast<QLineEdit*>(spin->GetBuddy());
            for (const QChar c : steps) {
                if (c == u'u' || c == u'd') {
                    // Each arrow is a tool button of its own, clicked through the dialog window so
                    // that Qt decides about the focus as it would for a user.
                    QToolButton* b = c == u'u' ? spin->UpButton() : spin->DownButton();
                    QTest::mouseClick(d.windowHandle(), Qt::LeftButton, {}, CentreIn(d, b));
                    focusAfterButton = QApplication::focusWidget();
                } else {
                    // The keys act in the edit, so it needs the focus first. This is why the focus
                    // comparison at the end applies only to rows made of arrow clicks.
                    edit->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(edit, c == u'U' ? Qt::Key_Up : Qt::Key_Down);
                }
            }
            text = edit->text();
            d.reject();
        });
        QCOMPARE(text, shown);
        // The arrows take no focus: it stays where it was.
        if (focusAfterButton && !steps.contains(u'U') && !steps.contains(u'D'))
            QCOMPARE(focusAfterButton, static_cast<QWidget*>(&dlg.m_inPicker));
    }

    void toolTips()
    {
        COptionsDlg dlg;
        HandIn(dlg);
        Session s;
        QList<QWidget*> tools;
        QStringList texts;
        QList<int> delays;
        QList<int> untipped;
        qint64 shownAfter = 0;
        bool shown = false;
        QString shownText;
        s.Run(dlg, [&](COptionsDlg& d) {
            // Walks the tools by index, so the test pins the order in which they were added as
            // well as their texts.
            for (int i = 0; i < d.m_toolTip.GetToolCount(); ++i) {
                QWidget* tool = d.m_toolTip.GetTool(i);
                tools << tool;
                texts << d.m_toolTip.GetText(tool);
                // The delay is asked of the style with the widget passed along, as Qt asks for it
                // when it starts the tip timer; each tool must answer 1000 ms.
                delays << tool->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, tool);
            }
            // Looks in both places a tip could come from, the dialog's tool table and the widget's
            // own toolTip property. OK, Cancel and the up-downs must have none in either.
            for (int id : {IDOK, IDCANCEL, IDC_ZOOM_SPIN, IDC_ITER_SPIN, IDC_SIZE_SPIN})
                if (!d.m_toolTip.GetText(d.GetDlgItem(id)).isEmpty() ||
                    !d.GetDlgItem(id)->toolTip().isEmpty())
                    untipped << id;
            QWidget* zoom = d.GetDlgItem(IDC_ZOOM_RATE);
            // Two moves to different points: the first brings the pointer onto the edit, the
            // second is a real movement within it, which starts the tip timer.
            QTest::mouseMove(d.windowHandle(), CentreIn(d, zoom) + QPoint(-3, 0));
            QTest::mouseMove(d.windowHandle(), CentreIn(d, zoom));
            // The delay runs from the last move; a busy machine only adds to it.
            QElapsedTimer clock;
            clock.start();
            // Five seconds is only an upper bound and stays below the ten-second limit of the
            // Session. The lower bound on the delay is checked after the run.
            shown = QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000);
            shownAfter = clock.elapsed();
            shownText = QToolTip::text();
            d.reject();
        });
        const QList<QWidget*> expectedTools{
            dlg.GetDlgItem(IDC_IN_COLOR), dlg.GetDlgItem(IDC_OUT_COLOR),
            dlg.GetDlgItem(IDC_FORCE24),  dlg.GetDlgItem(IDC_ZOOM_RATE),
            dlg.GetDlgItem(IDC_MAX_ITER), dlg.GetDlgItem(IDC_SCREEN_SIZE),
            dlg.GetDlgItem(IDC_DEFAULTS)};
        QCOMPARE(tools, expectedTools);
        const QStringList expectedTexts{
            "The \"In\" Color for the Setscape Set",
            "The \"Out\" or Background Color",
            "Forces 16-bit and 32-bit bitmaps to be saved as 24-bit bitmaps",
            "The Rate of Zoom for Mouse Clicks",
            "Iteration Count, Higher is Greater Resolution but Slower Speed",
            "The Screen Size on Edge",
            "Restore The Default Values"};
        QCOMPARE(texts, expectedTexts);
        QCOMPARE(delays, QList<int>(7, 1000));
        QCOMPARE(dlg.m_toolTip.GetAutoPopDelay(), 10000);
        QVERIFY(dlg.m_toolTip.IsActive());
        QVERIFY2(untipped.isEmpty(), "a control without a tool tip has one");
        // Qt's tool-tip timer is a coarse one, which may fire up to 5 % early
        // (950 ms), and it started a moment before the test's clock did; the
        // style's own 700 ms would still fail.
        QVERIFY2(shownAfter >= 900, qPrintable(QString::number(shownAfter)));
        QVERIFY(shown);
        // Index 3 is the Zoom Rate text, the edit the pointer was moved to.
        QCOMPARE(shownText, expectedTexts[3]);
    }
    // The focus the edit loses when the dialog goes is no leaving: Escape
    // in an edit neither exchanges nor clamps it.
    void endingInAnEditIsNoLeaving()
    {
        COptionsDlg dlg;
        HandIn(dlg);
        Session s;
        const int result = s.Run(dlg, [&](COptionsDlg& d) {
            Type(d, IDC_ZOOM_RATE, QStringLiteral("0"));
            QTest::keyClick(Edit(d, IDC_ZOOM_RATE), Qt::Key_Escape);
        });
        QCOMPARE(result, IDCANCEL);
        // Text and member both stay as they were before Escape: a clamp would show "1" here, and
        // an exchange would have put 0 into m_zoomRate.
        QCOMPARE(dlg.GetDlgItemText(IDC_ZOOM_RATE), QStringLiteral("0"));
        QCOMPARE(dlg.m_zoomRate, kZoom);
        QVERIFY(s.messages.isEmpty());
        QVERIFY(!s.watchdogFired);
    }

    // A dialog that ended and runs again takes leaving an edit as before.
    void aSecondRunClampsOnLeaving()
    {
        COptionsDlg dlg;
        HandIn(dlg);
        Session first;
        // The first run only has to end once, so that whatever the dialog remembers about having
        // ended is in place when it runs again.
        QCOMPARE(first.Run(dlg, [](COptionsDlg& d) { d.reject(); }), IDCANCEL);
        // Gives the second run the same starting members as the first, whatever that one left in
        // them.
        HandIn(dlg);
        Session second;
        QString after;
        const int result = second.Run(dlg, [&](COptionsDlg& d) {
            Type(d, IDC_ZOOM_RATE, QStringLiteral("0"));
            QTest::keyClick(Edit(d, IDC_ZOOM_RATE), Qt::Key_Tab);
            after = d.GetDlgItemText(IDC_ZOOM_RATE);
            d.reject();
        });
        QCOMPARE(result, IDCANCEL);
        QCOMPARE(after, QStringLiteral("1"));
    }

    // Only a press that leaves an edit whose exchange fails is swallowed: a
    // click right after leaving such an edit by Tab, before its message
    // comes, still works (the up arrow takes no focus, so it leaves nothing).
    void aClickAfterAFailedTabIsNotSwallowed()
    {
        COptionsDlg dlg;
        HandIn(dlg);
        Session s;
        QString iterAfterClick;
        QWidget* focusAfterClick = nullptr;
        s.Run(dlg, [&](COptionsDlg& d) {
            Type(d, IDC_ZOOM_RATE, QString());
            // The empty Zoom Rate fails its exchange, but the message is only posted at this
            // point. The focus is already in Max Iterations when the next lines run.
            QTest::keyClick(Edit(d, IDC_ZOOM_RATE), Qt::Key_Tab);
            auto* spin = qobject_cast<UpDownCtrl*>(d.GetDlgItem(IDC_ITER_SPIN));
            // Sent to the button: the message posted by the Tab does not come first.
            QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
            // The click must count in spite of the pending failure: 345 becomes 346. Text and
            // focus are both read before the wait, because answering the message gives the event
            // loop the chance to move the focus.
            iterAfterClick = d.GetDlgItemText(IDC_MAX_ITER);
            focusAfterClick = QApplication::focusWidget();
            s.WaitForMessages(1);
            d.reject();
        });
        QCOMPARE(focusAfterClick, dlg.GetDlgItem(IDC_MAX_ITER));
        QCOMPARE(iterAfterClick, QStringLiteral("346"));
        QCOMPARE(s.messages, QStringList{QStringLiteral("Please enter an integer.")});
    }

    // OK clamps each edit by the value its member holds after that field's
    // exchange: a field that is not an integer stops the exchange, so a
    // later field keeps its member's old value and its text stands until an
    // exchange gets through.
    void okClampsByTheMembersAfterAFailedExchange()
    {
        COptionsDlg dlg;
        HandIn(dlg);
        Session s;
        QStringList textsAfterFirstOk;
        bool openAfterFirstOk = false;
        const int result = s.Run(dlg, [&](COptionsDlg& d) {
            // Set directly, not typed, so no edit is left and nothing is clamped before OK. With
            // Type, each change of field would already have run an exchange.
            d.SetDlgItemText(IDC_ZOOM_RATE, QStringLiteral("0"));
            d.SetDlgItemText(IDC_MAX_ITER, QString());
            d.SetDlgItemText(IDC_SCREEN_SIZE, QStringLiteral("2000"));
            QLineEdit* size = Edit(d, IDC_SCREEN_SIZE);
            size->setFocus(Qt::TabFocusReason);
            // Enter runs the exchange in the order Zoom Rate, Max Iterations, Screen Size. It
            // stops at the empty second field, so the third is never read.
            QTest::keyClick(size, Qt::Key_Return);
            s.WaitForMessages(1);
            // The exchange has ended when the failing edit has the focus.
            QLineEdit* iter = Edit(d, IDC_MAX_ITER);
            if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == iter; }, 20000))
                qWarning("the failing edit did not get the focus");
            // Read before the correction: a failed exchange at OK must keep the dialog open.
            openAfterFirstOk = d.isVisible();
            textsAfterFirstOk << d.GetDlgItemText(IDC_ZOOM_RATE) << d.GetDlgItemText(IDC_MAX_ITER)
                              << d.GetDlgItemText(IDC_SCREEN_SIZE);
            // The failing edit is empty and has the focus, so a single digit is enough. This time
            // the exchange reaches all three fields, and OK clamps 2000 to 1024 and closes the
            // dialog.
            QTest::keyClicks(iter, QStringLiteral("5"));
            QTest::keyClick(iter, Qt::Key_Return);
        });
        QVERIFY(openAfterFirstOk);
        QCOMPARE(s.messages, QStringList{QStringLiteral("Please enter an integer.")});
        // Zoom Rate was exchanged (0) before the failing field and clamped;
        // Screen Size still had the member handed in (513), so "2000" stood.
        QCOMPARE(textsAfterFirstOk, (QStringList{"1", "", "2000"}));
        QCOMPARE(result, IDOK);
        QCOMPARE(dlg.GetDlgItemText(IDC_SCREEN_SIZE), QStringLiteral("1024"));
        QCOMPARE(dlg.m_zoomRate, 1);
        QCOMPARE(dlg.m_maxIter, 5);
        QCOMPARE(dlg.m_size, 1024);
        QVERIFY(!s.watchdogFired);
    }
};

// Creates the QApplication the widgets need and runs the private slots; a slot with a matching
// _data slot runs once for each row. The include after it is required because the class with
// Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(OptionsDlgTest)
#include "OptionsDlgTest.moc"
