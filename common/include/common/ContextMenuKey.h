// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shift+F10, the context-menu key of keyboards without a Menu key.

class QWidget;

// Makes Shift+F10 in `window` open the context menu of its focused control
// as the Menu key does: a keyboard context-menu event at the control's
// cursor (an item view's current row), passed up to the parents that
// control leaves it to.
void AddContextMenuKey(QWidget& window);
