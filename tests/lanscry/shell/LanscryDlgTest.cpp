// SPDX-License-Identifier: GPL-3.0-or-later
// Lanscry's dialog on the offscreen platform, over a scripted share source.
#include "testsupport/ArrowPattern.h"
#include "testsupport/LanscryDlgFixture.h"

#include "common/AboutDlg.h"
#include "common/DialogFont.h"
#include "lanscry/LanscryApp.h"
#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/MachineEdit.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/ShareRow.h"
#include "lanscry/ShareRows.h"
#include "lanscry/SortHeader.h"
#include "shares/ColumnWidths.h"
#include "shares/ShareItem.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The shares of the scripted file server, in server order.
std::vector<ScriptedRecord> ServerShares()
{
    // Server order matches no column's sort order, so a list left unsorted fails the order checks.
    // Users 9 and 10 tell a numeric sort from a text sort, and the two zeros make a tie that the
    // tests leave open. The tab inside the Apps comment is there for the copy test, which expects
    // a space in its place.
    return {
        Share("public", 0, 10, "C:\\srv\\public", "Everyone's files"),
        Share("IPC$", 0x80000003u, 1, "", "IPC Service"),
        Share("Printer", 1, 9, "C:\\spool", "Laser"),
        Share("_backup", 0x80000000u, 0, "C:\\backup", "Admin share"),
        Share("odd", 4, 2, "", ""),
        Share("Apps", 0, 0, "C:\\apps", "Programs\tand tools"),
    };
}

// Reads what the list displays, while RowNames reads the dialog's records. Comparing the two shows
// that the widget and the records behind it are in the same order.
QStringList Column(const ShareListCtrl* list, int column)
{
    QStringList out;
    for (int i = 0; i < list->GetItemCount(); ++i)
        out << list->GetRow(i)->text(column);
    return out;
}

// The names of the dialog's rows (ShareRows) in their order.
QStringList RowNames(const CLanscryDlg& dlg)
{
    QStringList out;
    for (int i = 0; i < dlg.Rows().Count(); ++i)
        out << QString::fromStdU16String(dlg.Rows().Item(i).shareName);
    return out;
}

using lanscry_test::Close;
using lanscry_test::Edit;
using lanscry_test::List;
using lanscry_test::Refresh;

// Ids of the header bitmaps of the five sections.
QList<int> ArrowIds(CLanscryDlg& dlg)
{
    // An id of 0 means a section without a bitmap. Comparing the whole list therefore also checks
    // that the previous sort column has lost its arrow.
    QList<int> ids;
    for (int c = 0; c < 5; ++c)
        ids << List(dlg)->GetHeaderCtrl()->GetItemBitmap(c).id;
    return ids;
}

// Clicks the middle of the section, away from its edges, where a header may take the press as the
// start of a resize. The event goes to the viewport because a header view, like other Qt scroll
// areas, gets its mouse input there.
void ClickHeading(CLanscryDlg& dlg, int column)
{
    SortHeader* header = List(dlg)->GetHeaderCtrl();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// Runs `step` once a modal widget other than `except` is active, from a
// timer, and fails the test (rejecting every modal) after a watchdog.
void WhenModal(QWidget* except, std::function<void(QWidget*)> step)
{
    // Call this before the action that opens the modal window: opening it may block the caller in
    // a nested event loop, and then only a timer can still act. The timer has no parent, so both
    // ends of the polling stop and delete it.
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    // The lambda copies the pointers, the step and the shared clock, since it runs after this
    // function has returned. Whatever the step itself captures by reference must still exist when
    // the modal appears.
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != except) {
            // The timer has to stop before the step runs. A step may spin the event loop itself,
            // as the F5 test does while waiting for activation, and another tick in there would
            // run the step a second time.
            timer->stop();
            timer->deleteLater();
            step(modal);
            // A failed step must not leave the modal loop running.
            if (auto* d = qobject_cast<QDialog*>(modal); d && d->isVisible())
                d->reject();
        } else if (started->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
            // Each reject hides one dialog and makes the next one below it the active modal, so
            // the loop unwinds nested dialogs from the top. This comes before QFAIL, which returns
            // from the lambda at once and would otherwise leave the test blocked in a modal loop.
            while (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                w->reject();
            QFAIL("no modal window appeared");
        }
    });
    timer->start(20);
}

}  // namespace

// QtTest runs the private slots as tests, with init and cleanup around each of them. The static
// helpers stay outside that section so that they are not taken for tests. QObject has to be the
// first base class because moc requires it.
class LanscryDlgTest : public QObject, LanscryDlgFixture {
    Q_OBJECT

    // Closes an About box shown by WhenModal, noting its title in `titles`,
    // after checking Lanscry's link id and that its hand cursor (resource
    // 131) is in the program.
    static std::function<void(QWidget*)> AboutCloser(QStringList& titles)
    {
        // The title is stored before the checks, so the length of `titles` counts the boxes that
        // opened even if a check fails. A failed QVERIFY leaves this lambda early, and WhenModal
        // then rejects the box. `titles` is held by reference and must outlive the step.
        return [&titles](QWidget* w) {
            titles << w->windowTitle();
            auto* about = qobject_cast<CAboutDlg*>(w);
            QVERIFY(about);
            QCOMPARE(about->GetDlgItem(IDC_LINK), static_cast<QWidget*>(&about->m_link));
            QVERIFY(about->m_link.HandCursor());
            about->reject();
        };
    }

    // A rectangle of the dialog's template in pixels.
    static QRect TemplateRect(CLanscryDlg& dlg, int x, int y, int w, int h)
    {
        // The conversion uses the base units of the dialog under test, so expected rectangles
        // follow whatever font the platform supplies. Whether those units are the right ones is
        // checked separately in templateFontAndSize.
        const DialogRect r = DialogUnitsToPixels({x, y, w, h}, dlg.BaseUnits());
        return QRect(r.x, r.y, r.w, r.h);
    }

private slots:
    void init()
    {
        // A new source for each test keeps call counts, hooks and changed share lists from
        // reaching the next one. It has to exist before the servers are filled in. The key is in
        // upper case because that is how the Machine field passes names on.
        NewSource();
        m_source->servers[u"FILESERVER"] = ServerShares();
    }

    // Runs after the test function has returned, when its local dialog has already been destroyed.
    void cleanup() { CheckNothingLeft(); }

    // The first fill runs before the dialog is visible, for the computer's
    // name as the field shows it, under the wait cursor, redraw untouched.
    void firstFillBeforeTheFirstShowing()
    {
        // Both flags start at the opposite of the expected value, so the test also fails if the
        // hook does not run.
        bool visibleAtFirstCall = true;
        bool redrawAtFirstCall = false;
        CLanscryDlg* created = nullptr;
        // The source has already recorded the call when it runs the hook, so a size of 1 means the
        // first batch. Later batches are ignored, because the question is the state at the start
        // of the fill. The null check covers a call made while the dialog is still being
        // constructed.
        m_source->onCall = [&] {
            if (m_source->calls.size() == 1 && created) {
                visibleAtFirstCall = created->isVisible();
                redrawAtFirstCall = List(*created)->updatesEnabled();
            }
        };
        auto dlg = std::make_unique<CLanscryDlg>(*m_source);
        created = dlg.get();
        QVERIFY(m_source->calls.empty());  // nothing is enumerated before the first showing
        dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));

        QCOMPARE(m_source->calls.size(), size_t(3));  // three batches of two
        QCOMPARE(m_source->calls[0].server, std::u16string(u"FILESERVER"));
        QVERIFY(m_source->calls[0].waitCursor);
        QVERIFY(!visibleAtFirstCall);
        QVERIFY(redrawAtFirstCall);
        QCOMPARE(Edit(*dlg)->text(), QStringLiteral("FILESERVER"));
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Lanscry"));
        // A null override cursor means that the wait cursor seen during the call has been taken
        // off again.
        QVERIFY(!QApplication::overrideCursor());
    }

    // Ordered by name ascending, case ignored, '_' before letters.
    void firstListIsByNameAscending()
    {
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);
        // In ASCII '_' is 0x5F, between the upper-case letters (0x41 to 0x5A) and the lower-case
        // ones (from 0x61). A comparison that folds names to upper case would put _backup after
        // public, so this order rules that out.
        QCOMPARE(Column(list, 0),
                 (QStringList{"_backup", "Apps", "IPC$", "odd", "Printer", "public"}));
        // _backup, with type 0x80000000, reads the same as the plain disk shares of type 0: the
        // high bit does not show in the text. Type 4 has no name of its own and reads Unknown.
        QCOMPARE(Column(list, 1),
                 (QStringList{"Disk Drive", "Disk Drive", "Interprocess Communication", "Unknown",
                              "Print Queue", "Disk Drive"}));
        QCOMPARE(Column(list, 2), (QStringList{"0", "0", "1", "2", "9", "10"}));
        QCOMPARE(Column(list, 3).first(), QStringLiteral("C:\\backup"));
        QCOMPARE(Column(list, 4).last(), QStringLiteral("Everyone's files"));
        QCOMPARE(ShareRows::LiveRecords(), 6);
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(ArrowIds(*dlg), (QList<int>{IDB_SORT_ASCENDING, 0, 0, 0, 0}));
    }

    // Row images: the image of the record's type code.
    void rowImagesFollowTheTypeCode()
    {
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);
        const std::vector<QIcon> images = LoadShareImages(IDB_SHARES256);
        QCOMPARE(images.size(), size_t(9));
        QCOMPARE(list->GetItemCount(), 6);
        // Icons have no equality operator, so the rendered pixels are compared. The expected index
        // comes from ShareImageIndex itself: this checks that the rows use that mapping, not that
        // the mapping is right.
        for (int i = 0; i < list->GetItemCount(); ++i) {
            const ShareRow* row = list->GetRow(i);
            const int index = ShareImageIndex(row->GetItemData()->shareType);
            QCOMPARE(row->icon(0).pixmap(16).toImage(), images[size_t(index)].pixmap(16).toImage());
        }
    }

    // Focus in the Machine field; Refresh enabled and the default, so Enter
    // refreshes.
    void startsInTheMachineFieldWithRefreshTheDefault()
    {
        auto dlg = Shown();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit(*dlg)));
        QCOMPARE(Edit(*dlg)->selectedText(), QStringLiteral("FILESERVER"));  // typing replaces it
        QVERIFY(Refresh(*dlg)->isEnabled());
        QVERIFY(Refresh(*dlg)->isDefault());
        // Enter runs a second complete fill, three more batches on top of the first three, hence
        // six calls. The dialog must still be visible afterwards, because Enter in a dialog could
        // also have closed it.
        QTest::keyClick(Edit(*dlg), Qt::Key_Return);
        QCOMPARE(m_source->calls.size(), size_t(6));
        QVERIFY(dlg->isVisible());
    }

    // Each of these Qt features would compete with the dialog's own handling. Built-in sorting
    // could reorder items apart from the dialog's rows, root decoration would indent the names, a
    // stretched last section would alter the column widths, and Qt's sort indicator would appear
    // beside the arrow bitmap.
    void qtListDefaultsAreOff()
    {
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);
        QVERIFY(!list->isSortingEnabled());
        QVERIFY(!list->rootIsDecorated());
        QVERIFY(!list->header()->stretchLastSection());
        QVERIFY(!list->header()->isSortIndicatorShown());
    }

    // Headings in column order; Users is right-aligned, in its heading and in
    // every row, the other four are left-aligned.
    void headingsAndAlignment()
    {
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);
        const QStringList headings{"Share Name", "Share Type", "Users", "Path", "Comment"};
        QCOMPARE(list->columnCount(), 5);
        QCOMPARE(list->GetItemCount(), 6);
        for (int c = 0; c < 5; ++c) {
            const int want = c == 2 ? Qt::AlignRight : Qt::AlignLeft;
            QCOMPARE(list->headerItem()->text(c), headings[c]);
            QCOMPARE(list->headerItem()->textAlignment(c) & Qt::AlignHorizontal_Mask, want);
            for (int i = 0; i < list->GetItemCount(); ++i) {
                const int align = list->GetRow(i)->textAlignment(c) & Qt::AlignHorizontal_Mask;
                // The headings must carry an explicit left alignment, but a row cell may have none
                // at all. Its masked value is then 0, which Qt draws at the left in a
                // left-to-right layout, so the check only rules out the right.
                QVERIFY2(c == 2 ? align == Qt::AlignRight : (align & Qt::AlignRight) == 0,
                         qPrintable(QStringLiteral("row %1 column %2").arg(i).arg(c)));
            }
        }
    }

    // Template 102 in dialog units: the font, and the dialog's fixed size.
    void templateFontAndSize()
    {
        auto dlg = Shown();
        const DialogBaseUnits units = dlg->BaseUnits();
        const DialogBaseUnits wanted = DialogBaseUnitsOf(DialogTemplateFont());
        QCOMPARE(units.avgCharWidth, wanted.avgCharWidth);
        QCOMPARE(units.charHeight, wanted.charHeight);
        QCOMPARE(dlg->font().pointSize(), 8);
        // QFont reports the families that were asked for, not the font the platform found for
        // them, so this holds on a machine without that font.
        QCOMPARE(dlg->font().families().value(0), QStringLiteral("MS Sans Serif"));
        QCOMPARE(dlg->size(), TemplateRect(*dlg, 0, 0, 362, 151).size());
        // Equal minimum and maximum sizes are what keeps the window from being resized.
        QCOMPARE(dlg->minimumSize(), dlg->size());
        QCOMPARE(dlg->maximumSize(), dlg->size());
    }

    // Every control's rectangle, text and part in the tab order.
    void templateControls()
    {
        auto dlg = Shown();
        auto px = [&](int x, int y, int w, int h) { return TemplateRect(*dlg, x, y, w, h); };
        QLabel* shares = nullptr;
        QLabel* machine = nullptr;
        // The two labels are found by their text, ampersand included. That is why the loop below
        // does not compare label texts again.
        for (QLabel* label : dlg->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("&Shares:"))
                shares = label;
            else if (label->text() == QStringLiteral("&Machine:"))
                machine = label;
        }
        QVERIFY(shares && machine);
        // The expected state of one control. For the list and the field, `text` serves only to
        // name the control in a failure message; for buttons it is compared as well.
        struct Control {
            QWidget* widget;
            QString text;
            QRect rect;
            bool tabStop;
        };
        const Control controls[] = {
            {shares, "&Shares:", px(5, 5, 350, 8), false},
            {List(*dlg), QString(), px(5, 15, 350, 100), true},
            {machine, "&Machine:", px(5, 120, 130, 8), false},
            {Edit(*dlg), "FILESERVER", px(5, 130, 130, 14), true},
            {Refresh(*dlg), "&Refresh", px(140, 130, 45, 14), true},
            {Close(*dlg), "&Close", px(310, 130, 45, 14), true},
        };
        for (const Control& c : controls) {
            QVERIFY(c.widget);
            const QByteArray what = c.text.toUtf8() + ' ' + c.widget->metaObject()->className();
            // A widget's geometry is relative to its parent, so the rectangles can be compared
            // with the template only when the dialog itself is the parent.
            QCOMPARE(c.widget->parentWidget(), static_cast<QWidget*>(dlg.get()));
            QVERIFY2(c.widget->geometry() == c.rect, what.constData());
            QVERIFY2(bool(c.widget->focusPolicy() & Qt::TabFocus) == c.tabStop, what.constData());
            if (auto* label = qobject_cast<QLabel*>(c.widget))
                QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
            else if (auto* button = qobject_cast<QPushButton*>(c.widget))
                QCOMPARE(button->text(), c.text);
        }
        // The buddy receives the focus when the label's mnemonic is pressed. The labels are no tab
        // stops themselves, so these links are what makes Alt+S and Alt+M work in the mnemonics
        // test.
        QCOMPARE(shares->buddy(), static_cast<QWidget*>(List(*dlg)));
        QCOMPARE(machine->buddy(), static_cast<QWidget*>(Edit(*dlg)));
        QVERIFY(!Close(*dlg)->isDefault());
    }

    // Minimize and close, no maximize; a window of its own; both icon sizes.
    void windowButtonsAndIcons()
    {
        auto dlg = Shown();
        const Qt::WindowFlags flags = dlg->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // A QDialog has the window type Qt::Dialog unless told otherwise. After masking, plain
        // Qt::Window is therefore a type the dialog must have set for itself.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(!dlg->parentWidget());
        const QList<QSize> iconSizes = dlg->windowIcon().availableSizes();
        QVERIFY(iconSizes.contains(QSize(16, 16)));
        QVERIFY(iconSizes.contains(QSize(32, 32)));
    }

    // Full-row, single selection that stays visible without the focus.
    void rowSelection()
    {
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);
        // Maps a cell to viewport coordinates and clicks its centre. The QVERIFY inside leaves the
        // lambda only, so after a failure here the test body goes on with its next line.
        auto clickCell = [&](int row, int column, Qt::KeyboardModifiers mods = {}) {
            const QRect cell = list->visualRect(list->model()->index(row, column));
            QVERIFY(cell.isValid());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, cell.center());
        };
        clickCell(1, 3);  // on the path, not the name
        QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem*>{list->GetRow(1)});
        QVERIFY(list->selectionModel()->isRowSelected(1, QModelIndex()));
        // In an extended selection Ctrl would add row 3 to row 1, and Shift would then select rows
        // 3 to 4. Expecting just the clicked row each time shows that modifiers cannot build a
        // multiple selection.
        clickCell(3, 4, Qt::ControlModifier);
        QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem*>{list->GetRow(3)});
        clickCell(4, 0, Qt::ShiftModifier);
        QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem*>{list->GetRow(4)});
        // Also under colours whose inactive selection would be another.
        QPalette desktop = list->palette();
        // The inactive pair is deliberately different from the active one. For the checks below to
        // pass, the list has to react to the new palette and replace its inactive highlight
        // colours with the active ones.
        desktop.setColor(QPalette::Active, QPalette::Highlight, QColor(0x10, 0x20, 0xC0));
        desktop.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xE0, 0xE0, 0xE0));
        desktop.setColor(QPalette::Active, QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xF0));
        desktop.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(0x20, 0x20, 0x20));
        list->setPalette(desktop);
        const QPalette& pal = list->palette();
        QCOMPARE(pal.color(QPalette::Inactive, QPalette::Highlight), QColor(0x10, 0x20, 0xC0));
        QCOMPARE(pal.color(QPalette::Inactive, QPalette::HighlightedText),
                 QColor(0xFF, 0xFF, 0xF0));
    }

    void columnWidths()
    {
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);
        SortHeader* header = list->GetHeaderCtrl();
        // The helper returns a description of the first thing wrong, and an empty string when the
        // widths are right. Comparing strings puts that description into the test's output.
        QCOMPARE(lanscry_test::FixedColumnWidthsProblem(list), QString());
        // The name column takes the odd pixel of what the others leave.
        const int split = header->sectionSize(0) - header->sectionSize(1);
        // If the other columns leave 201 pixels, the first two get 101 and 100 and the split is 1;
        // with 200 left, both get 100 and it is 0.
        QVERIFY2(split == 0 || split == 1, QByteArray::number(split).constData());
    }

    void headerClicksMoveTheArrow()
    {
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);

        // The list starts out sorted by name ascending, so a click on the same heading reverses
        // it. A click on another heading, as below, starts that column ascending.
        ClickHeading(*dlg, 0);
        QCOMPARE(Column(list, 0),
                 (QStringList{"public", "Printer", "odd", "IPC$", "Apps", "_backup"}));
        QCOMPARE(RowNames(*dlg), Column(list, 0));  // the list shows the rows in their order
        QCOMPARE(ArrowIds(*dlg), (QList<int>{IDB_SORT_DESCENDING, 0, 0, 0, 0}));

        ClickHeading(*dlg, 2);
        // The first two rows both have 0 users, and their order is not checked. As text, "10"
        // would come before "2".
        QCOMPARE(Column(list, 2).mid(2), (QStringList{"1", "2", "9", "10"}));  // numbers, not text
        QCOMPARE(RowNames(*dlg), Column(list, 0));
        QCOMPARE(ArrowIds(*dlg), (QList<int>{0, 0, IDB_SORT_ASCENDING, 0, 0}));

        // Share Type orders by code: plain kinds, unknown 4, then the specials.
        ClickHeading(*dlg, 1);
        QStringList names = Column(list, 0);
        // The order depends on comparing the codes as unsigned numbers: 0, 0, 1, 4, 0x80000000,
        // 0x80000003. Read as signed 32-bit values the last two would be negative and come first.
        // public and Apps tie on 0, so only Printer's place after them is checked.
        QCOMPARE(names.mid(3), (QStringList{"odd", "_backup", "IPC$"}));
        QCOMPARE(names.indexOf("Printer"), 2);
        ClickHeading(*dlg, 1);
        QCOMPARE(Column(list, 0).first(3), (QStringList{"IPC$", "_backup", "odd"}));
        QCOMPARE(ArrowIds(*dlg), (QList<int>{0, IDB_SORT_DESCENDING, 0, 0, 0}));

        // A click re-sorts the rows it has; it does not enumerate again.
        QCOMPARE(m_source->calls.size(), size_t(3));
    }

    void arrowIsPaintedRightOfTheHeading()
    {
        auto dlg = Shown();
        SortHeader* header = List(*dlg)->GetHeaderCtrl();
        // Searches the header's painted pixels for the arrow pattern within one section. ArrowIds
        // shows which bitmap was assigned; this shows that it was actually drawn, and where.
        auto arrowsIn = [&](int column) {
            const QImage shot = header->grab().toImage();
            const QRect section(header->sectionViewportPosition(column), 0,
                                header->sectionSize(column), header->height());
            return FindArrows(shot, section);
        };
        std::vector<ArrowHit> hits = arrowsIn(0);
        QCOMPARE(hits.size(), size_t(1));
        QVERIFY(hits[0].ascending);
        // The left edge of the section plus the bare text width, with no margin added, is the
        // least the heading can occupy. The arrow has to begin beyond it so as not to cover the
        // text.
        const int textRight = header->sectionViewportPosition(0) +
                              header->fontMetrics().horizontalAdvance(QStringLiteral("Share Name"));
        QVERIFY(hits[0].cell.x() > textRight);

        ClickHeading(*dlg, 0);
        hits = arrowsIn(0);
        QCOMPARE(hits.size(), size_t(1));
        QVERIFY(!hits[0].ascending);

        // Right-aligned "Users": the arrow sits at the section's right end.
        ClickHeading(*dlg, 2);
        QVERIFY(arrowsIn(0).empty());
        hits = arrowsIn(2);
        QCOMPARE(hits.size(), size_t(1));
        QVERIFY(hits[0].ascending);
    }

    void refreshKeepsTheSortAndFreesTheOldRecords()
    {
        auto dlg = Shown();
        ClickHeading(*dlg, 2);
        ClickHeading(*dlg, 2);  // users, descending
        bool redrawOff = false;
        // The hook is replaced after the first showing, so it sees just the refresh calls. Each
        // batch overwrites the flag, which ends up holding the state at the last one.
        m_source->onCall = [&] { redrawOff = !List(*dlg)->updatesEnabled(); };
        // Descending by number gives 50, 7, 5, so b, c, a. As text it would be 7, 50, 5, and
        // server order would be a, b, c, so the expected result fits neither of those.
        m_source->servers[u"FILESERVER"] = {Share("a", 0, 5), Share("b", 0, 50), Share("c", 0, 7)};
        List(*dlg)->setCurrentItem(List(*dlg)->GetRow(1));  // a selection before the refresh
        const size_t before = m_source->calls.size();
        QTest::mouseClick(Refresh(*dlg), Qt::LeftButton);
        QVERIFY(m_source->calls.size() > before);
        QVERIFY(m_source->calls.back().waitCursor);
        QVERIFY(redrawOff);  // a visible list is refilled with its redrawing off
        QVERIFY(List(*dlg)->updatesEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(Column(List(*dlg), 0), (QStringList{"b", "c", "a"}));
        QVERIFY(List(*dlg)->selectedItems().isEmpty());  // new rows carry no state
        QCOMPARE(ArrowIds(*dlg), (QList<int>{0, 0, IDB_SORT_DESCENDING, 0, 0}));
        // Three live records for three rows: the six from the first fill have been released.
        QCOMPARE(ShareRows::LiveRecords(), 3);

        // A machine that refuses: an empty list, every earlier record freed,
        // the arrow stays.
        Edit(*dlg)->setFocus();
        Edit(*dlg)->selectAll();
        QTest::keyClicks(Edit(*dlg), "nowhere");
        QTest::keyClick(Edit(*dlg), Qt::Key_Return);
        // The name was typed in lower case and arrives in upper case. The script has no server of
        // that name, which is how the source comes to refuse it.
        QCOMPARE(m_source->calls.back().server, std::u16string(u"NOWHERE"));
        QCOMPARE(List(*dlg)->GetItemCount(), 0);
        QCOMPARE(ShareRows::LiveRecords(), 0);
        QCOMPARE(ArrowIds(*dlg), (QList<int>{0, 0, IDB_SORT_DESCENDING, 0, 0}));
    }

    void emptyMachineFieldDisablesRefresh()
    {
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        QPushButton* refresh = Refresh(*dlg);

        // Deleting the last character disables Refresh; typing enables it as the default again.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString());
        // The member follows the field with every edit, without waiting for Refresh to be pressed.
        QCOMPARE(dlg->m_machine, QString());
        QVERIFY(!refresh->isEnabled());
        QTest::keyClick(edit, Qt::Key_X);
        QVERIFY(refresh->isEnabled());
        QVERIFY(refresh->isDefault());

        // With the focus on Refresh, the focus moves on to Close first.
        refresh->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(refresh));
        // clear() changes the text without moving the focus, so Refresh is disabled while it still
        // has it. The focus has to land on an enabled control, or the keyboard would have nothing
        // to act on.
        edit->clear();
        QVERIFY(!refresh->isEnabled());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Close(*dlg)));
        QVERIFY(dlg->isVisible());
    }

    void machineFieldLimitAndCase()
    {
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        edit->SetLimitText(20);  // the cutting rules at a small limit
        edit->selectAll();
        // Of the 26 letters typed, the first 20 are kept, ending at T. The rest are refused one by
        // one without disturbing the text.
        QTest::keyClicks(edit, "abcdefghijklmnopqrstuvwxyz");
        QCOMPARE(edit->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        QCOMPARE(dlg->m_machine, edit->text());

        // Pasting is cut to what still fits, and upper-cased.
        edit->setText(QStringLiteral("HOST"));
        edit->setCursorPosition(2);
        QGuiApplication::clipboard()->setText(QStringLiteral("xyz-0123456789-pasted"));
        // HOST uses 4 of 20 places, so 16 of the 21 pasted characters fit. They go in after HO,
        // giving 2 + 16 + 2 = 20, and the cursor ends behind them at 2 + 16 = 18. The ST after the
        // cursor is kept; it is the pasted text that is cut.
        edit->paste();
        QCOMPARE(edit->text(), QStringLiteral("HOXYZ-0123456789-PST"));
        QCOMPARE(edit->cursorPosition(), 18);

        // Replacing a selection counts only what is left.
        edit->setSelection(0, 5);
        QTest::keyClicks(edit, "q");
        QCOMPARE(edit->text(), QStringLiteral("Q-0123456789-PST"));
    }

    void longComputerNameLoadsWhole()
    {
        // The fixed part has 28 characters, so the name exceeds the limit by that many whatever
        // the limit is. The limit applies to typing and pasting, not to the name loaded at the
        // start.
        const QString name = QStringLiteral("A-RATHER-LONG-COMPUTER-NAME-") +
                             QString(CLanscryDlg::kMachineLimit, u'X');
        m_source->hostName = name.toLower().toStdString();
        // The share is registered under the complete upper-case name alone. Getting one row
        // therefore shows that the name was neither cut nor left in lower case on its way to the
        // source.
        m_source->servers[name.toStdU16String()] = {Share("x")};
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        QCOMPARE(edit->text(), name);
        QCOMPARE(List(*dlg)->GetItemCount(), 1);
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_Z);  // over the limit: refused
        QCOMPARE(edit->text(), name);
        // The text is still 27 characters over the limit after this key, so the field must accept
        // an edit that shortens it even when the result remains too long.
        QTest::keyClick(edit, Qt::Key_Backspace);  // deleting still works
        QCOMPARE(edit->text(), name.chopped(1));
    }

    void failedNameLookupStartsEmpty()
    {
        // Without a computer name the first fill still runs, for an empty server name, and the
        // script answers it with a share. Refresh is disabled for the empty field all the same:
        // the button's state does not hold back the first fill.
        m_source->hostName.reset();
        m_source->servers[u""] = {Share("local")};
        auto dlg = Shown();
        QCOMPARE(Edit(*dlg)->text(), QString());
        QCOMPARE(m_source->calls.at(0).server, std::u16string());
        QCOMPARE(Column(List(*dlg), 0), QStringList{"local"});
        QVERIFY(!Refresh(*dlg)->isEnabled());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit(*dlg)));
    }

    void recordsFreedOnClose()
    {
        for (int how = 0; how < 3; ++how) {
            auto dlg = Shown();
            // Each round builds a new dialog, so a count of exactly 6 also shows that the previous
            // round left no records behind.
            QCOMPARE(ShareRows::LiveRecords(), 6);
            if (how == 0)
                QTest::keyClick(dlg.get(), Qt::Key_Escape);
            else if (how == 1)
                QTest::mouseClick(Close(*dlg), Qt::LeftButton);
            else
                dlg->close();  // the window's close box
            QVERIFY2(!dlg->isVisible(), QByteArray::number(how).constData());
            QCOMPARE(dlg->result(), int(QDialog::Rejected));
            // The dialog object is still alive here, so the records are released by closing and
            // not by the destructor. The list must be emptied as well, since its rows refer to
            // those records.
            QCOMPARE(ShareRows::LiveRecords(), 0);
            QCOMPARE(List(*dlg)->GetItemCount(), 0);
        }
    }

    void mnemonics()
    {
        auto dlg = Shown();
        QTest::keyClick(dlg.get(), Qt::Key_S, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(List(*dlg)));
        QTest::keyClick(dlg.get(), Qt::Key_M, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit(*dlg)));
        const size_t before = m_source->calls.size();
        QTest::keyClick(dlg.get(), Qt::Key_R, Qt::AltModifier);
        // A button's mnemonic triggers an animated click that finishes from the event loop a
        // little later, so the result has to be polled for. The same goes for Close at the end of
        // this test.
        QTRY_VERIFY(m_source->calls.size() > before);
        // Tab order: list, field, Refresh, Close.
        List(*dlg)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit(*dlg)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Refresh(*dlg)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Close(*dlg)));
        QTest::keyClick(dlg.get(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!dlg->isVisible());
    }

    void copyRowAndList()
    {
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);
        QClipboard* clipboard = QGuiApplication::clipboard();
        // A known text on the clipboard makes it visible if Ctrl+C writes anything, even an empty
        // string, while no row is selected.
        clipboard->setText(QStringLiteral("untouched"));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);  // nothing selected
        QCOMPARE(clipboard->text(), QStringLiteral("untouched"));

        ClickHeading(*dlg, 2);  // users ascending: _backup/Apps (0), IPC$, odd, Printer, public
        // By users the rows run 0, 0, 1, 2, 9, 10, so index 4 is Printer with 9.
        list->setCurrentItem(list->GetRow(4));
        QCOMPARE(list->GetSelectedRow()->text(0), QStringLiteral("Printer"));
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("Printer\tPrint Queue\t9\tC:\\spool\tLaser\n"));

        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        // The header and six rows each end in a newline, which makes seven lines, and split() adds
        // an empty eighth piece after the last one.
        const QStringList lines = clipboard->text().split(u'\n');
        QCOMPARE(lines.size(), 8);  // header, six rows, the empty rest after the last newline
        QCOMPARE(lines[0], QStringLiteral("Share Name\tShare Type\tUsers\tPath\tComment"));
        QCOMPARE(lines[3], QStringLiteral("IPC$\tInterprocess Communication\t1\t\tIPC Service"));
        QCOMPARE(lines[6],
                 QStringLiteral("public\tDisk Drive\t10\tC:\\srv\\public\tEveryone's files"));
        QVERIFY(
            lines.contains(QStringLiteral("Apps\tDisk Drive\t0\tC:\\apps\tPrograms and tools")));
        QCOMPARE(lines[7], QString());
        // The selection survives the sort.
        ClickHeading(*dlg, 0);
        QCOMPARE(list->GetSelectedRow()->text(0), QStringLiteral("Printer"));
    }

    void paletteChangeRecoloursTheArrow()
    {
        auto dlg = Shown();
        // The bitmap's background at (0, 0) takes the palette's Dark colour and the arrow's left
        // slope takes ButtonText, while white is not recoloured. The bitmap is 16 pixels wide, so
        // 15 minus the left slope's column gives its mirror image on the right. The masks drop the
        // alpha byte.
        auto check = [&](QRgb face, QRgb shadow) {
            const SortHeader::Bitmap arrow = List(*dlg)->GetHeaderCtrl()->GetItemBitmap(0);
            QCOMPARE(arrow.id, IDB_SORT_ASCENDING);
            const QImage img = arrow.pixmap.toImage();
            QCOMPARE(img.pixel(0, 0) & 0xFFFFFFu, face);
            QCOMPARE(img.pixel(ArrowLeft(5, true), 5) & 0xFFFFFFu, shadow);          // left slope
            QCOMPARE(img.pixel(15 - ArrowLeft(5, true), 5) & 0xFFFFFFu, 0xFFFFFFu);  // white stays
        };
        const QPalette original = dlg->palette();
        QPalette pal = original;
        pal.setColor(QPalette::Dark, QColor(0x12, 0x34, 0x56));
        pal.setColor(QPalette::ButtonText, QColor(0xA0, 0x10, 0x20));
        dlg->setPalette(pal);
        check(0x123456u, 0xA01020u);
        pal.setColor(QPalette::Dark, QColor(0x65, 0x43, 0x21));
        // Changing the palette twice in a row shows that the arrow can be recoloured again after
        // its resource colours have already been replaced.
        dlg->setPalette(pal);
        check(0x654321u, 0xA01020u);
        // An empty palette removes the dialog's own colours, so it inherits the application's
        // again. This must come before the next part, because an explicit Dark on the dialog would
        // hide the application's change.
        dlg->setPalette(QPalette());
        check(original.color(QPalette::Dark).rgb() & 0xFFFFFFu,
              original.color(QPalette::ButtonText).rgb() & 0xFFFFFFu);

        // A change of the desktop's colours arrives through the application
        // palette, delivered from the event loop.
        const QPalette appPalette = QApplication::palette();
        QPalette desktop = appPalette;
        desktop.setColor(QPalette::Dark, QColor(0x24, 0x68, 0xAC));
        desktop.setColor(QPalette::ButtonText, QColor(0x13, 0x57, 0x9B));
        QApplication::setPalette(desktop);
        QTRY_COMPARE(List(*dlg)->GetHeaderCtrl()->GetItemBitmap(0).pixmap.toImage().pixel(0, 0) &
                         0xFFFFFFu,
                     0x2468ACu);
        check(0x2468ACu, 0x13579Bu);
        // The application palette is shared by the whole process and has to be put back for the
        // tests that follow. Waiting for the arrow to return to its first colour confirms that the
        // change was delivered.
        QApplication::setPalette(appPalette);
        QTRY_COMPARE(List(*dlg)->GetHeaderCtrl()->GetItemBitmap(0).pixmap.toImage().pixel(0, 0) &
                         0xFFFFFFu,
                     original.color(QPalette::Dark).rgb() & 0xFFFFFFu);
    }

    void shareImageStrips()
    {
        const QImage strip256 = LoadBitmapResource(IDB_SHARES256);
        const QImage strip16 = LoadBitmapResource(IDB_SHARES16);
        // Nine pictures of 16 by 16 pixels side by side make 144 pixels.
        QCOMPARE(strip256.size(), QSize(144, 16));
        QCOMPARE(strip16.size(), QSize(144, 16));
        QVERIFY(strip256.colorCount() > 16 && strip256.colorCount() <= 256);
        QCOMPARE(strip16.colorCount(), 16);
        for (const QImage* strip : {&strip256, &strip16})
            for (QPoint corner : {QPoint(0, 0), QPoint(143, 0), QPoint(143, 15)})
                QCOMPARE(strip->pixel(corner) | 0xFF000000u, kStripMaskColor);
        // Special shares: paler pictures in 256 colours, the same in 16.
        for (int kind = 0; kind < 4; ++kind) {
            // Plain and special pictures alternate: kind 0 has its plain one at x = 0 and its
            // special one at 16, kind 3 at 96 and 112. The ninth picture, at 128, belongs to no
            // pair and is not compared.
            const int plain = 2 * kind * 16;
            QVERIFY(strip256.copy(plain, 0, 16, 16) != strip256.copy(plain + 16, 0, 16, 16));
            QCOMPARE(strip16.copy(plain, 0, 16, 16).convertToFormat(QImage::Format_RGB32),
                     strip16.copy(plain + 16, 0, 16, 16).convertToFormat(QImage::Format_RGB32));
        }
    }

    // Every row image has something drawn beside the mask colour.
    void rowImagesAreDrawn()
    {
        const std::vector<QIcon> images = LoadShareImages(IDB_SHARES16);
        QCOMPARE(images.size(), size_t(9));
        for (const QIcon& icon : images) {
            const QImage img = icon.pixmap(16).toImage();
            int opaque = 0;
            // Pixels in the mask colour should have become transparent, so a picture that was all
            // mask would count 0 of its 256 pixels. More than 40 opaque ones means there is a real
            // drawing.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    opaque += qAlpha(img.pixel(x, y)) == 255;
            QVERIFY(opaque > 40);
        }
    }

    void sortArrowBitmaps()
    {
        for (int id : {IDB_SORT_ASCENDING, IDB_SORT_DESCENDING}) {
            const QImage arrow = LoadBitmapResource(id);
            QCOMPARE(arrow.size(), QSize(16, 16));
            QCOMPARE(arrow.colorCount(), 16);
            // Each bitmap must match the pattern of its own direction and fail the opposite one.
            // The second check shows that the pattern can tell the two apart, which the painting
            // test relies on.
            QVERIFY(ArrowAt(arrow, 0, 0, id == IDB_SORT_ASCENDING));
            QVERIFY(!ArrowAt(arrow, 0, 0, id != IDB_SORT_ASCENDING));
        }
    }

    void programIconSizes()
    {
        QCOMPARE(LoadProgramIcon(32).size(), QSize(32, 32));
        QCOMPARE(LoadProgramIcon(16).size(), QSize(16, 16));
    }

    void f5RefreshesThroughTheAccelerator()
    {
        CLanscryApp app;
        // The step empties the Machine field before pressing F5, so the refresh asks for this
        // empty name.
        m_source->servers[u""] = {Share("local-share")};
        QStringList afterF5;
        bool refreshWasEnabled = true;
        bool stillRunning = true;
        // InitInstance does not return until the dialog has been closed, so the whole scenario is
        // set up beforehand and runs from the timer. The results are stored in the locals above
        // and compared after the return.
        WhenModal(nullptr, [&](QWidget* w) {
            auto* dlg = qobject_cast<CLanscryDlg*>(w);
            QVERIFY(dlg);
            QVERIFY(QTest::qWaitForWindowActive(dlg));
            MachineEdit* edit = Edit(*dlg);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            refreshWasEnabled = Refresh(*dlg)->isEnabled();
            QTest::keyClick(edit, Qt::Key_F5);  // Refresh is disabled: F5 still lists
            afterF5 = Column(List(*dlg), 0);
            // If Shift+F5 also refreshed, the call count checked below would be 5 instead of 4.
            // The one-share answer to the plain F5 fits in a single batch.
            QTest::keyClick(List(*dlg), Qt::Key_F5, Qt::ShiftModifier);  // not in the table
            stillRunning = dlg->isVisible();
            // Escape ends the modal loop, which lets InitInstance return to the test.
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        QCOMPARE(app.InitInstance(*m_source), false);
        QVERIFY(!refreshWasEnabled);
        QCOMPARE(afterF5, QStringList{"local-share"});
        QVERIFY(stillRunning);
        QCOMPARE(m_source->calls.back().server, std::u16string());
        QVERIFY(m_source->calls.back().waitCursor);
        QCOMPARE(m_source->calls.size(), size_t(4));  // three batches at start, one F5
        QVERIFY(!app.m_pMainWnd);
    }

    void aboutFromTheSystemCommand()
    {
        auto dlg = Shown();
        QStringList titles;
        auto closeAbout = AboutCloser(titles);
        // 16 and 31 are 0x10 and 0x1F. They differ only in the low four bits, which Windows
        // reserves for itself in system commands, so both must open the box. 32 is 0x20 and
        // differs above those bits.
        for (unsigned id : {16u, 31u}) {
            // WhenModal acts once, so it is armed anew for each box and before the command that
            // opens it. The dialog itself is passed as the exception so that it is not mistaken
            // for the About box.
            WhenModal(dlg.get(), closeAbout);
            dlg->OnSysCommand(id);
        }
        QCOMPARE(titles, (QStringList{"About Lanscry", "About Lanscry"}));
        dlg->OnSysCommand(32);  // not the About entry: nothing opens
        QCOMPARE(titles.size(), 2);
    }

    // The dialog's context menu carries the entry.
    void aboutFromTheDialogsMenu()
    {
        auto dlg = Shown();
        QStringList titles;
        auto closeAbout = AboutCloser(titles);
        QString menuText;
        // Armed before the event is sent, so that the menu can be operated even while sendEvent is
        // still busy showing it.
        QTimer::singleShot(50, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            // value() returns a null pointer for an index outside the list, so a menu without
            // entries fails the next check instead of reading out of range.
            QAction* entry = menu->actions().value(menu->actions().size() - 1);
            QVERIFY(entry);
            menuText = entry->text();
            // This has to precede the Enter key: choosing the entry opens the About box, and the
            // key click may not return until that box is closed.
            WhenModal(dlg.get(), closeAbout);
            menu->setActiveAction(entry);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 5),
                                dlg->mapToGlobal(QPoint(20, 5)));
        QApplication::sendEvent(dlg.get(), &event);
        QTRY_COMPARE(titles.size(), 1);
        QCOMPARE(menuText, QStringLiteral("&About Lanscry..."));
        QCOMPARE(titles, QStringList{"About Lanscry"});
    }

    // The Machine field's own menu ends with it.
    void aboutFromTheMachineFieldsMenu()
    {
        auto dlg = Shown();
        QStringList titles;
        auto closeAbout = AboutCloser(titles);
        MachineEdit* edit = Edit(*dlg);
        QContextMenuEvent editEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit, &editEvent);
        // Here the menu is already open when sendEvent returns, so the test works on it directly,
        // without a timer as for the dialog's menu.
        auto* editMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(editMenu);
        QAction* last = editMenu->actions().value(editMenu->actions().size() - 1);
        QVERIFY(last);
        QCOMPARE(last->text(), QStringLiteral("&About Lanscry..."));
        QVERIFY(editMenu->actions().size() > 2);  // the field's own entries stay
        WhenModal(dlg.get(), closeAbout);
        editMenu->setActiveAction(last);
        QTest::keyClick(editMenu, Qt::Key_Return);
        QTRY_COMPARE(titles.size(), 1);
        QCOMPARE(titles, QStringList{"About Lanscry"});
    }
};

QTEST_MAIN(LanscryDlgTest)
#include "LanscryDlgTest.moc"
