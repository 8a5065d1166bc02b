// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/ShareRow.h"

CShareRow::CShareRow() : QTreeWidgetItem(QTreeWidgetItem::UserType) {}
