// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// HintTip: a tool tip window of its own, shown at a point of the screen
// until the next key press, button press or wheel turn anywhere in the
// program. Unlike QToolTip's, it stays when a window's activation or focus
// changes, as when the dialog that started a render closes.

#include <QLabel>
#include <QPoint>
#include <QString>

class HintTip : public QLabel {
    Q_OBJECT
public:
    HintTip();
    // Shows `text` just below and right of `globalPos`, within its screen.
    void ShowAt(QPoint globalPos, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};
