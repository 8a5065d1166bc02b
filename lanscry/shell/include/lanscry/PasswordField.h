// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PasswordField: a line edit for a password. It shows a bullet a character,
// keeps its text off the clipboard and out of drags (Qt's Password mode),
// and tells a screen reader nothing of the text: its accessible interface
// is a password field with no text interface, so the accessibility bridge
// drops the events that would carry each character typed, and a reader
// can neither read nor select the text.

#include <QLineEdit>

class PasswordField : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordField(QWidget* parent = nullptr);
};
