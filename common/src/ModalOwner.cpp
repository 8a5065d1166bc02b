// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ModalOwner.h"

#include <QApplication>
#include <QDialog>
#include <QWindow>

// Gives a parentless dialog a transient parent: the active window, or else the first other visible
// top-level window of plain Window type.
void OwnByActiveWindow(QDialog& dialog)
{
    if (dialog.parentWidget())
        return;
    QWidget* owner = QApplication::activeWindow();
    if (!owner || owner == &dialog) {
        owner = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &dialog && w->isVisible() && w->windowType() == Qt::Window) {
                owner = w;
                break;
            }
    }
    if (owner && owner->windowHandle()) {
        // Asking for winId creates the native window, without which windowHandle() could be null.
        dialog.winId();
        dialog.windowHandle()->setTransientParent(owner->windowHandle());
    }
}
