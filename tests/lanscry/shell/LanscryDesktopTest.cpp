// SPDX-License-Identifier: GPL-3.0-or-later
// Lanscry's dialog from the keyboard and for a screen reader, offscreen:
// Shift+F10 opens the context menu the Menu key opens, the "Sort By"
// submenu sorts as a click on a heading does, the list's accessible name and
// description (the reason line); tool tips with the whole text of cut cells
// and headings; the horizontal scroll bar once a widened column needs it.
// Run at several font DPIs: the fixed column widths stand at each.
#include "testsupport/LanscryDlgFixture.h"

#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/ShareRow.h"
#include "lanscry/SortHeader.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kLongPath = QStringLiteral(
    "D:\\departments\\accounting\\year-end closing\\archive of the statements and ledgers");
const QString kLongComment = QStringLiteral(
    "Statements, ledgers and the closing papers of every year since the office opened");

std::vector<ScriptedRecord> ServerShares()
{
    return {
        Share("public", 0, 10, "C:\\srv\\public", "Everyone's"),
        Share("Printer", 1, 9, "C:\\spool", "Laser"),
        Share("archive", 0, 2, kLongPath.toStdString(), kLongComment.toStdString()),
        Share("IPC$", 0x80000003u, 1, "", "IPC Service"),
    };
}

using lanscry_test::Edit;
using lanscry_test::List;

int RowNamed(CLanscryDlg& dlg, const QString& name)
{
    for (int i = 0; i < List(dlg)->GetItemCount(); ++i)
        if (List(dlg)->GetRow(i)->text(0) == name)
            return i;
    return -1;
}

QStringList Texts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// What a menu showed: its entries and where it stood.
struct ShownMenu {
    QStringList texts;
    QPoint at;
};

// Runs `open`, which is to show a context menu, notes the menu, runs `step`
// on it (if given) and closes it if `step` did not. A menu that never shows
// fails the test.
ShownMenu WithMenu(const std::function<void()>& open,
                   const std::function<void(QMenu*)>& step = nullptr)
{
    ShownMenu shown;
    bool ran = false;
    auto* timer = new QTimer;
    QElapsedTimer started;
    started.start();
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu && started.elapsed() < 10000)
            return;
        timer->stop();
        timer->deleteLater();
        ran = true;
        if (!menu)
            return;
        shown.texts = Texts(menu);
        shown.at = menu->pos();
        if (step)
            step(menu);
        if (menu->isVisible())
            menu->close();
    });
    timer->start(20);
    open();
    if (!QTest::qWaitFor([&] { return ran; }, 15000))
        qWarning("the menu's timer never ran");
    return shown;
}

// The key of the letter after the ampersand of `text`.
Qt::Key MnemonicKey(const QString& text)
{
    const qsizetype at = text.indexOf(u'&');
    return at >= 0 && at + 1 < text.size() ? Qt::Key(text.at(at + 1).toUpper().unicode())
                                           : Qt::Key_unknown;
}

// The Menu key as the window system reports it: a keyboard context-menu
// event for the window, which Qt hands to the focused control.
void MenuKey(QWidget* window)
{
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint(), Qt::NoModifier);
    QApplication::sendEvent(window->windowHandle(), &event);
}

// Shows a tool tip for `at` in `widget` as the mouse resting there would,
// and returns the text shown (empty when none shows).
QString ToolTipAt(QWidget* widget, const QPoint& at)
{
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000))
        return QStringLiteral("(an earlier tool tip stays)");
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

class LanscryDesktopTest : public QObject, LanscryDlgFixture {
    Q_OBJECT

private slots:
    void init()
    {
        NewSource();
        m_source->servers[u"FILESERVER"] = ServerShares();
    }

    void cleanup()
    {
        QToolTip::hideText();
        CheckNothingLeft();
    }

    void shiftF10OpensTheMenuKeysMenu_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("first");  // the menu's first entry
        QTest::newRow("list, a disk share") << "list"
                                            << "public"
                                            << "&Open";
        QTest::newRow("list, a printer") << "list"
                                         << "Printer"
                                         << "Co&nnect As...";
        QTest::newRow("Machine field") << "machine"
                                       << ""
                                       << "";
    }

    void shiftF10OpensTheMenuKeysMenu()
    {
        QFETCH(QString, focus);
        QFETCH(QString, row);
        QFETCH(QString, first);
        auto dlg = Shown();
        QWidget* target = focus == QLatin1String("list") ? static_cast<QWidget*>(List(*dlg))
                                                         : static_cast<QWidget*>(Edit(*dlg));
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        if (!row.isEmpty())
            List(*dlg)->setCurrentItem(List(*dlg)->GetRow(RowNamed(*dlg, row)));
        const ShownMenu byMenuKey = WithMenu([&] { MenuKey(dlg.get()); });
        const ShownMenu byShiftF10 =
            WithMenu([&] { QTest::keyClick(target, Qt::Key_F10, Qt::ShiftModifier); });
        QVERIFY(!byMenuKey.texts.isEmpty());
        QCOMPARE(byShiftF10.texts, byMenuKey.texts);
        QCOMPARE(byShiftF10.at, byMenuKey.at);
        if (!first.isEmpty())
            QCOMPARE(byShiftF10.texts.value(0), first);
        QCOMPARE(byShiftF10.texts.last(), LoadString(IDS_ABOUTBOX));
        // F10 alone and Ctrl+Shift+F10 open nothing.
        for (const Qt::KeyboardModifiers mods :
             {Qt::KeyboardModifiers(),
              Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier)}) {
            QTest::keyClick(target, Qt::Key_F10, mods);
            QVERIFY(!QApplication::activePopupWidget());
        }
    }

    // Sort By lists the five columns, checks the one sorted by, and each
    // entry sorts as a click on its heading: again on the same column, the
    // order turns.
    void sortByMenuSortsAsTheHeadings_data()
    {
        QTest::addColumn<QList<int>>("columns");
        QTest::newRow("type") << QList<int>{1};
        QTest::newRow("users, users again") << QList<int>{2, 2};
        QTest::newRow("path, then name") << QList<int>{3, 0};
        QTest::newRow("comment") << QList<int>{4};
        QTest::newRow("name, the column already sorted by") << QList<int>{0};
    }

    void sortByMenuSortsAsTheHeadings()
    {
        QFETCH(QList<int>, columns);
        // The dialog driven by keys is shown last, so that it is active.
        auto clicked = Shown();
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        for (const int column : columns) {
            QStringList entries;
            int checked = -1;
            const int sortedBefore = dlg->m_sortColumn;
            WithMenu([&] { QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier); },
                     [&](QMenu* menu) {
                         QTest::keyClick(menu, Qt::Key_B);
                         // The submenu opens once the event loop comes round.
                         const auto open = [menu] {
                             QWidget* popup = QApplication::activePopupWidget();
                             return popup && popup != menu;
                         };
                         if (!QTest::qWaitFor(open, 10000))
                             return;
                         auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                         if (!sub)
                             return;
                         const QList<QAction*> actions = sub->actions();
                         for (int i = 0; i < actions.size(); ++i) {
                             entries << actions[i]->text();
                             if (actions[i]->isChecked())
                                 checked = i;
                         }
                         QTest::keyClick(sub, MnemonicKey(entries.value(column)));
                     });
            QCOMPARE(entries,
                     (QStringList{"Share &Name", "Share &Type", "&Users", "&Path", "&Comment"}));
            QCOMPARE(checked, sortedBefore);
            SortHeader* clickedHeader = List(*clicked)->GetHeaderCtrl();
            QTest::mouseClick(clickedHeader->viewport(), Qt::LeftButton, {},
                              QPoint(clickedHeader->sectionViewportPosition(column) +
                                         clickedHeader->sectionSize(column) / 2,
                                     clickedHeader->height() / 2));
            QCOMPARE(dlg->m_sortColumn, clicked->m_sortColumn);
            QCOMPARE(dlg->m_ascending, clicked->m_ascending);
            QCOMPARE(dlg->m_sortColumn, column);
            QStringList shown, shownByClick;
            for (int i = 0; i < list->GetItemCount(); ++i) {
                shown << list->GetRow(i)->text(0);
                shownByClick << List(*clicked)->GetRow(i)->text(0);
            }
            QCOMPARE(shown, shownByClick);
            for (int c = 0; c < kShareColumnCount; ++c)
                QCOMPARE(list->GetHeaderCtrl()->GetItemBitmap(c).id,
                         List(*clicked)->GetHeaderCtrl()->GetItemBitmap(c).id);
            // The click may have activated the other dialog; its activation,
            // when it comes late, would close the next menu the keys open.
            dlg->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
            list->setFocus();
            QTRY_VERIFY(list->hasFocus());
        }
    }

    // The list is named by its label; its description is the reason line,
    // gone once a listing succeeds.
    void listForAScreenReader()
    {
        m_source->failure = {ShareCause::ConnectionCut, "", false};
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
        QVERIFY(table);
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Shares:"));
        QCOMPARE(table->text(QAccessible::Description), QString());
        Edit(*dlg)->setText(QStringLiteral("nowhere"));
        dlg->OnRefresh();
        QVERIFY(!list->Note().isEmpty());
        QCOMPARE(table->text(QAccessible::Description), list->Note());
        Edit(*dlg)->setText(QStringLiteral("fileserver"));
        dlg->OnRefresh();
        QCOMPARE(list->Note(), QString());
        QCOMPARE(table->text(QAccessible::Description), QString());
    }

    // A cell cut short shows its whole text as a tool tip; a cell shown
    // whole, an empty cell and the space below the rows show none.
    void toolTipsOnCutCells_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("tip");
        QTest::newRow("long path") << "archive" << 3 << kLongPath;
        QTest::newRow("long comment") << "archive" << 4 << kLongComment;
        QTest::newRow("short path") << "Printer" << 3 << "";
        QTest::newRow("short comment") << "public" << 4 << "";
        QTest::newRow("name") << "public" << 0 << "";
        QTest::newRow("users") << "archive" << 2 << "";
        QTest::newRow("empty path") << "IPC$" << 3 << "";
        QTest::newRow("below the rows") << "" << 0 << "";
    }

    void toolTipsOnCutCells()
    {
        QFETCH(QString, row);
        QFETCH(int, column);
        QFETCH(QString, tip);
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);
        QPoint at(5, list->viewport()->height() - 3);
        if (!row.isEmpty())
            at = list->visualRect(list->model()->index(RowNamed(*dlg, row), column)).center();
        else
            QVERIFY(!list->itemAt(at));
        QCOMPARE(list->CellToolTip(at), tip);
        QCOMPARE(ToolTipAt(list->viewport(), at), tip);
    }

    // Widened until it no longer fits, the short path cell shows its tip.
    void toolTipFollowsTheColumnWidth()
    {
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);
        SortHeader* header = list->GetHeaderCtrl();
        const QModelIndex cell = list->model()->index(RowNamed(*dlg, "public"), 3);
        QCOMPARE(list->CellToolTip(list->visualRect(cell).center()), QString());
        header->resizeSection(3, 12);
        QTRY_COMPARE(list->CellToolTip(list->visualRect(cell).center()),
                     QStringLiteral("C:\\srv\\public"));
        header->resizeSection(3, 400);
        QTRY_COMPARE(list->CellToolTip(list->visualRect(cell).center()), QString());
    }

    // At every font DPI the columns keep their fixed widths: Path and
    // Comment 90 pixels, Users the width of its heading in the system font,
    // Name and Type the rest.
    void fixedColumnWidthsStand()
    {
        auto dlg = Shown();
        QCOMPARE(lanscry_test::FixedColumnWidthsProblem(List(*dlg)), QString());
    }

    // A heading shows its whole text as a tool tip exactly when the text,
    // with the sort arrow where there is one, is wider than the room the
    // style leaves in its section. Each section as the dialog sets it, then
    // narrowed: the Name heading so far that the text fits only without
    // its arrow.
    void headingToolTips_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("narrowBy");  // pixels taken off the width its text needs
        for (int c = 0; c < kShareColumnCount; ++c)
            QTest::addRow("column %d as set", c) << c << -1;
        QTest::newRow("Comment cut") << 4 << 10;
        QTest::newRow("Name with room for its text alone") << 0 << 0;
        QTest::newRow("Type with room for its text alone") << 1 << 0;
    }

    void headingToolTips()
    {
        QFETCH(int, column);
        QFETCH(int, narrowBy);
        auto dlg = Shown();
        SortHeader* header = List(*dlg)->GetHeaderCtrl();
        const QString heading = List(*dlg)->headerItem()->text(column);
        const int arrow = header->GetItemBitmap(column).pixmap.width();
        const int textWidth = header->fontMetrics().horizontalAdvance(heading);
        // What the style keeps of a section's width for its label.
        const auto labelWidth = [&] {
            QStyleOptionHeader opt;
            opt.initFrom(header);
            opt.state |= QStyle::State_Horizontal;
            opt.orientation = Qt::Horizontal;
            opt.text = heading;
            opt.rect = QRect(0, 0, header->sectionSize(column), header->height());
            return header->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, header).width();
        };
        if (narrowBy >= 0)
            header->resizeSection(column, header->sectionSize(column) - labelWidth() + textWidth -
                                              narrowBy);
        const int room = labelWidth() - (arrow > 0 ? arrow + SortHeader::kBitmapGap : 0);
        const QString expected = textWidth > room ? heading : QString();
        if (narrowBy == 0)
            QCOMPARE(expected.isEmpty(), arrow == 0);  // the arrow is what does not fit
        QCOMPARE(header->SectionToolTip(column), expected);
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QCOMPARE(ToolTipAt(header->viewport(), at), expected);
    }

    // A column widened past the list's width brings the horizontal scroll
    // bar, with rows, with more rows than fit and with none but the reason
    // line; narrowed back, the bar goes.
    void scrollBarOnceAWidenedColumnNeedsIt_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<int>("rows");  // rows of the listing
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("over");   // pixels past the viewport's width
        QTest::addColumn<bool>("drag");  // by the mouse on the heading's edge
        QTest::newRow("comment by 1") << "FILESERVER" << 4 << 4 << 1 << false;
        QTest::newRow("name by 1") << "FILESERVER" << 4 << 0 << 1 << false;
        QTest::newRow("path by 40") << "FILESERVER" << 4 << 3 << 40 << false;
        QTest::newRow("many rows, comment by 1") << "BIG" << 60 << 4 << 1 << false;
        QTest::newRow("no rows, a reason line") << "NOWHERE" << 0 << 4 << 1 << false;
        QTest::newRow("comment dragged by 1") << "FILESERVER" << 4 << 4 << 1 << true;
        QTest::newRow("no rows, type dragged by 1") << "NOWHERE" << 0 << 1 << 1 << true;
    }

    void scrollBarOnceAWidenedColumnNeedsIt()
    {
        QFETCH(QString, machine);
        QFETCH(int, rows);
        QFETCH(int, column);
        QFETCH(int, over);
        QFETCH(bool, drag);
        std::vector<ScriptedRecord> many;
        for (int i = 0; i < 60; ++i)
            many.push_back(Share("share" + std::to_string(i), 0, 0, "C:\\s", "c"));
        m_source->servers[u"BIG"] = many;
        m_source->failure = {ShareCause::ConnectionCut, "", false};
        auto dlg = Shown();
        Edit(*dlg)->setText(machine);
        dlg->OnRefresh();
        ShareListCtrl* list = List(*dlg);
        QCOMPARE(list->GetItemCount(), rows);
        QCOMPARE(list->Note().isEmpty(), rows > 0);
        SortHeader* header = list->GetHeaderCtrl();
        QScrollBar* bar = list->horizontalScrollBar();
        QTRY_VERIFY(!bar->isVisible());
        const int before = header->sectionSize(column);
        const int widen = list->viewport()->width() - header->length() + over;
        const int edge = header->sectionViewportPosition(column) + before - 1;
        const int y = header->height() / 2;
        if (drag) {
            // The bar comes while the button is still down.
            QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
            for (int dx = 1; dx <= widen; ++dx) {
                const QPointF at(edge + dx, y);
                QMouseEvent move(QEvent::MouseMove, at, header->viewport()->mapToGlobal(at),
                                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(header->viewport(), &move);
            }
            QCOMPARE(header->sectionSize(column), before + widen);
        } else {
            header->resizeSection(column, before + widen);
        }
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 5000);
        QCOMPARE(bar->maximum(), header->length() - list->viewport()->width());
        if (drag)
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + widen, y));
        header->resizeSection(column, before);
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 5000);
    }
};

QTEST_MAIN(LanscryDesktopTest)
#include "LanscryDesktopTest.moc"
