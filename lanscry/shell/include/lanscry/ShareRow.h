// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CShareRow: one row of the share list; it owns the record it shows.

#include "shares/ShareItem.h"

#include <QTreeWidgetItem>

#include <memory>

class CShareRow : public QTreeWidgetItem {
public:
    CShareRow();
    ~CShareRow() override;
    CShareRow(const CShareRow&) = delete;
    CShareRow& operator=(const CShareRow&) = delete;

    // The row's item data: the record it owns, or null.
    const ShareItem* GetItemData() const { return m_item.get(); }
    void SetItemData(std::unique_ptr<ShareItem> item);
    // Frees the record; the row then owns nothing.
    void FreeItemData();

    // Records owned by rows in this process right now.
    static int LiveRecords();

private:
    std::unique_ptr<ShareItem> m_item;
};
