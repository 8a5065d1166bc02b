/*
 * Sets up the share list as a flat, single-selection table under its own CSortHeader and narrows
 * Qt's input handling. The copy keys become signals without data, so whoever receives them has to
 * read the rows. The selection colours are fixed once at construction and again after every
 * palette change.
 */
#include "lanscry/ShareListCtrl.h"

#include "lanscry/ShareRow.h"
#include "lanscry/SortHeader.h"

#include <QKeyEvent>
#include <QMouseEvent>

CShareListCtrl::CShareListCtrl(QWidget* parent)
    : QTreeWidget(parent), m_header(new CSortHeader(this))
{
    // Comes before setSortingEnabled, which changes the header in place at that moment; the tree
    // owns the header from here on.
    setHeader(m_header);
    // Sorting is ours; switching Qt's off also makes the sections
    // unclickable, so they are made clickable again.
    setSortingEnabled(false);
    m_header->setSortIndicatorShown(false);
    m_header->setSectionsClickable(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    // Lets Qt take one row's height for all, so the rows must be equally high.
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

void CShareListCtrl::KeepSelectionColours()
{
    // The selection keeps its colours while the list is not focused.
    QPalette pal = palette();
    const QColor highlight = pal.color(QPalette::Active, QPalette::Highlight);
    const QColor text = pal.color(QPalette::Active, QPalette::HighlightedText);
    // setPalette can raise another PaletteChange, which leads back here through changeEvent; equal
    // colours end that round.
    if (pal.color(QPalette::Inactive, QPalette::Highlight) == highlight &&
        pal.color(QPalette::Inactive, QPalette::HighlightedText) == text)
        return;
    pal.setColor(QPalette::Inactive, QPalette::Highlight, highlight);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    setPalette(pal);
}

void CShareListCtrl::changeEvent(QEvent* event)
{
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        KeepSelectionColours();
}

CShareRow* CShareListCtrl::GetRow(int index) const
{
    // An index outside the list gives null. The cast is unchecked, so top-level items must be
    // CShareRow objects.
    return static_cast<CShareRow*>(topLevelItem(index));
}

CShareRow* CShareListCtrl::GetSelectedRow() const
{
    const QList<QTreeWidgetItem*> rows = selectedItems();
    return rows.isEmpty() ? nullptr : static_cast<CShareRow*>(rows.first());
}

void CShareListCtrl::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods =
        event->modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_C && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        emit copyListRequested();
        event->accept();
        return;
    }
    // Handled before the base class, which would put the current cell's text on the clipboard
    // itself.
    if (event->matches(QKeySequence::Copy)) {
        emit copyRowRequested();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CShareListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Qt sends the double-click in place of the second press, so two quick right clicks still
        // count as two presses.
        mousePressEvent(event);
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}
