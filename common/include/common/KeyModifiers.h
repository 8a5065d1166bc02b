// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The modifier keys held with a key press, without the keypad flag and the
// group switch, which tell nothing about the shortcut the user pressed.

#include <QKeyEvent>

inline Qt::KeyboardModifiers HeldModifiers(const QKeyEvent* event)
{
    return event->modifiers() &
           (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}
