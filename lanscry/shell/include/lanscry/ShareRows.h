// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ShareRows: the share list's rows without the widget. It owns the records
// of one fill in the order the list shows them, gives each cell's text and
// each row's image, orders the rows by a column in either direction
// (CompareShares), and makes the text the copy commands put on the
// clipboard. The list control shows one row per record, in this order.

#include "shares/CompareShares.h"
#include "shares/ShareItem.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <vector>

class ShareRows {
public:
    ShareRows() = default;
    ~ShareRows();
    ShareRows(ShareRows&& other) noexcept;
    ShareRows& operator=(ShareRows&& other) noexcept;
    ShareRows(const ShareRows&) = delete;
    ShareRows& operator=(const ShareRows&) = delete;

    // Takes `item` as the last row; a null item adds none.
    void Add(std::unique_ptr<ShareItem> item);
    // Frees every record.
    void Clear();

    int Count() const { return int(m_items.size()); }
    // The record of row `row` (0 first, below Count()). Its address stays
    // the same until the rows are cleared, sorting included.
    const ShareItem& Item(int row) const { return *m_items[std::size_t(row)]; }

    // What the list shows in `column` (a ShareColumn) for `item`: the name,
    // the type's text, the users count (none at level 1), the path, the
    // comment; "" for any other column.
    static QString CellText(const ShareItem& item, int column);
    QString Text(int row, int column) const { return CellText(Item(row), column); }
    // The row's image: ShareImageIndex of its type.
    int Image(int row) const;

    // Orders the rows by `column` (a ShareColumn), ascending or descending;
    // rows that compare equal keep their order. Returns, for each new
    // position, the position the row had before.
    std::vector<int> Sort(int column, bool ascending);

    // Row `row` as one tab-separated line of its five cells, ending with a
    // newline; tabs and line breaks inside a cell become spaces.
    QString CopyLine(int row) const;
    // `headings` joined by tabs as the first line, then every row's
    // CopyLine in order.
    QString ListText(const QStringList& headings) const;

    // Records held by ShareRows objects in this process right now.
    static int LiveRecords();

private:
    std::vector<std::unique_ptr<ShareItem>> m_items;
};
