// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/ShareRow.h"

ShareRow::ShareRow() : QTreeWidgetItem(QTreeWidgetItem::UserType) {}
