// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/SortHeader.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QToolTip>

SortHeader::SortHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSortIndicatorShown(false);
    setStretchLastSection(false);
    setSectionsMovable(false);
    setSectionsClickable(true);
    setHighlightSections(false);
}

SortHeader::Bitmap SortHeader::GetItemBitmap(int section) const
{
    const auto it = m_bitmaps.find(section);
    return it == m_bitmaps.end() ? Bitmap() : it->second;
}

void SortHeader::SetItemBitmap(int section, Bitmap bitmap)
{
    if (bitmap.id == 0 || bitmap.pixmap.isNull())
        m_bitmaps.erase(section);
    else
        m_bitmaps[section] = std::move(bitmap);
    updateSection(section);
}

void SortHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const auto it = m_bitmaps.find(logicalIndex);
    if (it == m_bitmaps.end() || !rect.isValid()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const QPixmap& pixmap = it->second.pixmap;

    // The header's own font and palette first, as Qt's paintSection takes
    // them: the text is measured in the font it is drawn in.
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logicalIndex);
    opt.rect = rect;
    opt.sortIndicator = QStyleOptionHeader::None;

    painter->save();
    painter->setClipRect(rect);
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
    const int bitmapW = pixmap.width();
    const int room = label.width() - bitmapW - kBitmapGap;
    const QString text = opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, room > 0 ? room : 0);
    const int textW = opt.fontMetrics.horizontalAdvance(text);

    QRect textRect = label;
    int bitmapX = 0;
    if (opt.textAlignment & Qt::AlignRight) {
        bitmapX = label.right() + 1 - bitmapW;
        textRect.setRight(bitmapX - kBitmapGap - 1);
    } else {
        textRect.setWidth(textW);
        bitmapX = label.left() + textW + kBitmapGap;
        if (bitmapX + bitmapW > label.right() + 1)
            bitmapX = label.right() + 1 - bitmapW;
        if (bitmapX < label.left())
            bitmapX = label.left();
    }
    QStyleOptionHeader textOpt = opt;
    textOpt.rect = textRect;
    textOpt.text = text;
    if (textRect.width() > 0)
        style()->drawControl(QStyle::CE_HeaderLabel, &textOpt, painter, this);
    const int bitmapY = rect.top() + (rect.height() - pixmap.height()) / 2;
    painter->drawPixmap(bitmapX, bitmapY, pixmap);
    painter->restore();
}

QString SortHeader::SectionToolTip(int logicalIndex) const
{
    if (logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex))
        return QString();
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logicalIndex);
    opt.rect = QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height());
    int room = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this).width();
    const auto it = m_bitmaps.find(logicalIndex);
    if (it != m_bitmaps.end())
        room -= it->second.pixmap.width() + kBitmapGap;
    return opt.fontMetrics.horizontalAdvance(opt.text) > room ? opt.text : QString();
}

bool SortHeader::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QHeaderView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int section = logicalIndexAt(help->pos());
    const QString tip = SectionToolTip(section);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(
            help->globalPos(), tip, viewport(),
            QRect(sectionViewportPosition(section), 0, sectionSize(section), height()));
    return true;
}
