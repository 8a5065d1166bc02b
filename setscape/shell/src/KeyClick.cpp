// SPDX-License-Identifier: GPL-3.0-or-later
#include "setscape/KeyClick.h"

// Turns a key into the mouse click it stands for: plus and minus click left and right at the
// centre, and the arrows middle-click a quarter of the picture away from it. With m_size 600 and
// m_halfSize 300, Left gives (150, 300). Other keys give nullopt.
std::optional<KeyClick> KeyClickFor(int key, Qt::KeyboardModifiers modifiers,
                                    const RenderState& state)
{
    // Many layouts need Shift to type a plus, so the sign keys allow it; Shift with an arrow is
    // refused.
    const bool sign = key == Qt::Key_Plus || key == Qt::Key_Minus;
    const Qt::KeyboardModifiers allowed =
        sign ? (Qt::ShiftModifier | Qt::KeypadModifier) : Qt::KeypadModifier;
    if (modifiers & ~allowed)
        return std::nullopt;
    const int h = state.m_halfSize;
    const int quarter = state.m_size / 4;
    switch (key) {
    case Qt::Key_Plus: return KeyClick{MouseButton::Left, QPoint(h, h)};
    case Qt::Key_Minus: return KeyClick{MouseButton::Right, QPoint(h, h)};
    case Qt::Key_Left: return KeyClick{MouseButton::Middle, QPoint(h - quarter, h)};
    case Qt::Key_Right: return KeyClick{MouseButton::Middle, QPoint(h + quarter, h)};
    case Qt::Key_Up: return KeyClick{MouseButton::Middle, QPoint(h, h - quarter)};
    case Qt::Key_Down: return KeyClick{MouseButton::Middle, QPoint(h, h + quarter)};
    default: return std::nullopt;
    }
}
