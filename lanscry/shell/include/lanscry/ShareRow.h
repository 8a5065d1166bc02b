// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ShareRow: one row of the share list. It shows a record that the dialog's
// ShareRows owns; the dialog takes the rows out of the list before it frees
// the records.

#include "shares/ShareItem.h"

#include <QTreeWidgetItem>

class ShareRow : public QTreeWidgetItem {
public:
    ShareRow();
    ShareRow(const ShareRow&) = delete;
    ShareRow& operator=(const ShareRow&) = delete;

    // The row's item data: the record it shows, or null.
    const ShareItem* GetItemData() const { return m_item; }
    void SetItemData(const ShareItem* item) { m_item = item; }

private:
    const ShareItem* m_item = nullptr;
};
