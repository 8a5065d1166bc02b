// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SortHeader: the list's header. A section may carry a bitmap drawn to the
// right of its heading text (the sort arrow); Qt's own sort indicator is off.
// A heading that does not fit its section shows its whole text as a tool tip.

#include <QHeaderView>
#include <QPixmap>

#include <map>

class SortHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit SortHeader(QWidget* parent = nullptr);

    // The section's bitmap and the resource id it came from; id 0 for none.
    struct Bitmap {
        int id = 0;
        QPixmap pixmap;
    };
    Bitmap GetItemBitmap(int section) const;
    // Replaces the section's bitmap (the old pixmap is released); id 0 removes it.
    void SetItemBitmap(int section, Bitmap bitmap);

    // Pixels between the heading text and the bitmap.
    static constexpr int kBitmapGap = 6;

    // The section's whole heading when it is too wide for the section (its
    // bitmap taken into account), otherwise none.
    QString SectionToolTip(int logicalIndex) const;

protected:
    bool viewportEvent(QEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    std::map<int, Bitmap> m_bitmaps;
};
