// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ContextMenuKey.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QShortcut>
#include <QWidget>

void AddContextMenuKey(QWidget& window)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, [&window] {
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != &window)
            target = &window;
        if (!target->isEnabled())
            return;
        // Where Qt puts the menu of the Menu key: the centre of the
        // control's cursor rectangle.
        const QPoint at = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at),
                                Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    });
}
