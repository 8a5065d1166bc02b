// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer's navigation keys, each the button release it stands for:
// + and - a left and a right release at the picture's middle pixel
// (m_halfSize, m_halfSize), and the arrows a middle release a quarter of the
// picture (m_size / 4 pixels) from it, so the view moves that way: Left
// shows what lay left of the middle, Up what lay above it.

#include "engine/Navigation.h"
#include "engine/RenderState.h"

#include <QPoint>
#include <Qt>

#include <optional>

struct KeyClick {
    MouseButton button;
    QPoint point;  // picture pixels, (0, 0) at the top left
};

// The release key `key` pressed with `modifiers` stands for in `state`, or
// empty when it is no navigation key. + and - count with Shift (as most
// layouts type +) and on the keypad; the arrows without modifiers or on the
// keypad. Ctrl, Alt and Meta make no navigation key (Alt+Left is Back).
std::optional<KeyClick> KeyClickFor(int key, Qt::KeyboardModifiers modifiers,
                                    const RenderState& state);
