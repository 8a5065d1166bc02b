// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/ShareListCtrl.h"
#include "common/KeyModifiers.h"

#include "lanscry/ShareRow.h"
#include "lanscry/SortHeader.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

// Shows shares as a flat list with single selection and draws a wrapped note below the last row.
// The note's height, worked out from the viewport's width, serves both the painting and the scroll
// range, so a change of note refreshes both. Copy keys are passed on as signals, and a tooltip
// gives the full text of a cell too narrow for it.
ShareListCtrl::ShareListCtrl(QWidget* parent) : QTreeWidget(parent), m_header(new SortHeader(this))
{
    setHeader(m_header);
    // Sorting is ours; switching Qt's off also makes the sections
    // unclickable, so they are made clickable again.
    setSortingEnabled(false);
    m_header->setSortIndicatorShown(false);
    m_header->setSectionsClickable(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setTextElideMode(Qt::ElideRight);
    setIconSize(QSize(16, 16));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    KeepSelectionColours();
}

void ShareListCtrl::KeepSelectionColours()
{
    // The selection keeps its colours while the list is not focused.
    QPalette pal = palette();
    const QColor highlight = pal.color(QPalette::Active, QPalette::Highlight);
    const QColor text = pal.color(QPalette::Active, QPalette::HighlightedText);
    // Setting the palette raises another PaletteChange, which leads back here through changeEvent.
    // This test ends that second pass.
    if (pal.color(QPalette::Inactive, QPalette::Highlight) == highlight &&
        pal.color(QPalette::Inactive, QPalette::HighlightedText) == text)
        return;
    pal.setColor(QPalette::Inactive, QPalette::Highlight, highlight);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    setPalette(pal);
}

void ShareListCtrl::changeEvent(QEvent* event)
{
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        KeepSelectionColours();
}

ShareRow* ShareListCtrl::GetRow(int index) const
{
    // The cast relies on the top-level items being ShareRow objects. An index out of range gives
    // null.
    return static_cast<ShareRow*>(topLevelItem(index));
}

ShareRow* ShareListCtrl::GetSelectedRow() const
{
    const QList<QTreeWidgetItem*> rows = selectedItems();
    return rows.isEmpty() ? nullptr : static_cast<ShareRow*>(rows.first());
}

void ShareListCtrl::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = HeldModifiers(event);
    if (event->key() == Qt::Key_C && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        emit copyListRequested();
        event->accept();
        return;
    }
    // Both copy keys stop here, because the base class would put the current cell's text on the
    // clipboard itself.
    if (event->matches(QKeySequence::Copy)) {
        emit copyRowRequested();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void ShareListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // With another button, the second press of a double click counts as an ordinary press and does
    // not reach the base class's double-click handling.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void ShareListCtrl::SetNote(const QString& note)
{
    if (note == m_note)
        return;
    m_note = note;
    // The description is what a screen reader reads of the note; setting it
    // tells the reader that it changed.
    setAccessibleDescription(note);
    // The base class first recomputes the plain scroll range, so a cleared or shorter note also
    // gives back the room it took.
    updateGeometries();
    viewport()->update();
}

int ShareListCtrl::NoteMargin() const
{
    return fontMetrics().height() / 3 + 1;
}

int ShareListCtrl::NoteHeight(int width) const
{
    // The height of 1 << 20 is just a generous bound, leaving the width to decide where the text
    // wraps.
    return fontMetrics()
        .boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, m_note)
        .height();
}

QRect ShareListCtrl::NoteRect() const
{
    if (m_note.isEmpty())
        return QRect();
    const int margin = NoteMargin();
    const int width = std::max(1, viewport()->width() - 2 * margin);
    int top = margin;
    // The row's rectangle is in viewport coordinates, so the note moves with the rows as they
    // scroll. QRect's bottom is inclusive, hence the + 1: a last row ending at 59 with a margin of
    // 6 puts the note at 66.
    if (const int count = topLevelItemCount())
        top = visualItemRect(topLevelItem(count - 1)).bottom() + 1 + margin;
    return QRect(margin, top, width, NoteHeight(width));
}

void ShareListCtrl::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    if (m_note.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(NoteRect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_note);
}

void ShareListCtrl::updateGeometries()
{
    // The base class must set its range first, since the code below compares with that maximum and
    // only ever raises it.
    QTreeWidget::updateGeometries();
    const int count = topLevelItemCount();
    if (m_note.isEmpty() || count == 0)
        return;
    // Room below the last row for the note once the list is scrolled to its
    // end: the scroll range grows by what the note needs.
    const int rowHeight = std::max(1, visualItemRect(topLevelItem(0)).height());
    const int margin = NoteMargin();
    const int noteSpace = NoteHeight(std::max(1, viewport()->width() - 2 * margin)) + 2 * margin;
    QScrollBar* bar = verticalScrollBar();
    int needed = 0;
    if (verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        // Here the range counts pixels: 10 rows of 20, a note space of 32 and a viewport of 150
        // need 200 + 32 - 150 = 82.
        needed = count * rowHeight + noteSpace - viewport()->height();
    } else {
        // Here the range counts rows. With the same numbers (150 - 32) / 20 leaves 5 rows above
        // the note, so the list must scroll by 10 - 5 = 5. The cap at count - 1 keeps the last row
        // at the top when the note fills the viewport.
        const int rowsAbove = (viewport()->height() - noteSpace) / rowHeight;
        needed = std::min(count - 1, count - std::max(0, rowsAbove));
    }
    if (needed > bar->maximum())
        bar->setRange(0, needed);
}

QString ShareListCtrl::CellToolTip(const QPoint& at) const
{
    const QModelIndex index = indexAt(at);
    if (!index.isValid())
        return QString();
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return QString();
    // The delegate elides the text when the cell is narrower than the
    // size it asks for: icon, margins and the whole text.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The size hint is compared with this cell's visible rectangle, so the result follows the
    // current column width.
    option.rect = visualRect(index);
    const QSize wanted = itemDelegateForIndex(index)->sizeHint(option, index);
    return wanted.width() > option.rect.width() ? text : QString();
}

bool ShareListCtrl::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = CellToolTip(help->pos());
    // An empty tip also hides one still open from another cell. Passing the cell's rectangle makes
    // the tip vanish once the pointer leaves that cell.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(indexAt(help->pos())));
    return true;
}
