// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/ShareRow.h"

namespace {
int g_liveRecords = 0;
}

CShareRow::CShareRow() : QTreeWidgetItem(QTreeWidgetItem::UserType) {}

CShareRow::~CShareRow()
{
    FreeItemData();
}

void CShareRow::SetItemData(std::unique_ptr<ShareItem> item)
{
    FreeItemData();
    if (item) {
        m_item = std::move(item);
        ++g_liveRecords;
    }
}

void CShareRow::FreeItemData()
{
    if (m_item) {
        m_item.reset();
        --g_liveRecords;
    }
}

int CShareRow::LiveRecords()
{
    return g_liveRecords;
}
