// SPDX-License-Identifier: GPL-3.0-or-later
#include "setscape/HintTip.h"

#include <QApplication>
#include <QEvent>
#include <QHideEvent>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

namespace {

// The tip's offset from the pointer, as tool tips keep clear of the cursor.
constexpr QPoint kOffset(2, 16);
// Wider tips wrap.
constexpr int kMaxWidth = 360;

}  // namespace

HintTip::HintTip() : QLabel(nullptr, Qt::ToolTip | Qt::BypassGraphicsProxyWidget)
{
    setObjectName(QStringLiteral("hintTip"));
    // The tip must not take activation, or the window below would lose the keyboard while it is
    // shown.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    setAutoFillBackground(true);
    setWordWrap(true);
    setMaximumWidth(kMaxWidth);
    setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
    setFrameStyle(QFrame::Box | QFrame::Plain);
}

void HintTip::ShowAt(QPoint globalPos, const QString& text)
{
    setText(text);
    // The size must be settled first, because the placement below uses width() and height().
    adjustSize();
    QPoint at = globalPos + kOffset;
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        // Keeps the tip inside the screen: with an area of 0 to 1919, a width of 300 and the
        // pointer at 1800, 1802 becomes 1619. The left edge wins if the tip is too wide.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() - width())));
        // A tip that would pass the bottom goes above the pointer instead, with a gap of 4 pixels.
        if (at.y() + height() > area.bottom())
            at.setY(globalPos.y() - height() - 4);
    }
    move(at);
    // Filtering on the application catches input to any of its windows. hideEvent removes the
    // filter again.
    qApp->installEventFilter(this);
    show();
}

bool HintTip::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel: hide(); break;
    default: break;
    }
    return QLabel::eventFilter(watched, event);
}

void HintTip::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QLabel::hideEvent(event);
}
