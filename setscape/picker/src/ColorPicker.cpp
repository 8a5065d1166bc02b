// SPDX-License-Identifier: GPL-3.0-or-later
#include "picker/ColorPicker.h"

#include "PickerAccessible.h"
#include "PickerMetrics.h"
#include "picker/ColorPopup.h"

#include <QAccessible>

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

CColorPicker::CColorPicker(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    picker::InstallAccessibleFactory();
    connect(this, &QAbstractButton::clicked, this, [this] { OnClicked(); });
}

CColorPicker::~CColorPicker() = default;

QSize CColorPicker::sizeHint() const
{
    // 55 x 14 dialog units of the usual 8-point dialog font.
    return QSize(83, 23);
}

QSize CColorPicker::minimumSizeHint() const
{
    return QSize(32, 16);
}

void CColorPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool pressed = isDown();
    const bool focused = hasFocus();
    const bool disabled = !isEnabled();
    const int w = width();
    const int h = height();

    QStyleOptionButton frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.features = QStyleOptionButton::None;
    frame.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    if (disabled)
        frame.state &= ~QStyle::State_Enabled;
    // The frame shows the push state only: no focus frame of the style's own
    // and no hover look (the style turns on hover repaints for buttons).
    frame.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &frame, &p, this);

    if (focused) {
        // A dotted 1-pixel rectangle 3 pixels inside the face; it does not
        // move when the button is pressed.
        QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(3, 3, w - 6, h - 6).adjusted(0, 0, -1, -1));
    }

    // n: the arrow's pixel size, 1 at 96 dpi; the swatch leaves it room.
    const int n = picker::ScaledToFont(1, this);
    const int shift = pressed ? 1 : 0;
    const QRect swatch(5 + shift, 5 + shift, w - 10 - 10 * n, h - 10);
    if (!disabled) {
        p.fillRect(swatch, Qt::black);
        p.fillRect(swatch.adjusted(1, 1, -1, -1), QColor::fromRgb(ColorrefToArgb(m_color)));
    } else {
        p.fillRect(swatch, palette().color(QPalette::Button));
    }

    // The arrow: rows of 5, 3 and 1 blocks of n x n pixels centred on the
    // block at column x0.
    const QColor arrow = disabled ? palette().color(QPalette::Disabled, QPalette::Dark) : Qt::black;
    const int x0 = w - 9 * n + shift;
    const int y0 = h / 2 + shift;
    p.fillRect(QRect(x0 - 2 * n, y0 - n, 5 * n, n), arrow);
    p.fillRect(QRect(x0 - n, y0, 3 * n, n), arrow);
    p.fillRect(QRect(x0, y0 + n, n, n), arrow);
}

void CColorPicker::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mouseDoubleClickEvent(event);
        return;
    }
    setDown(true);
    s_dblClkPending = true;
    event->accept();
}

void CColorPicker::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && s_dblClkPending) {
        setDown(false);
        s_dblClkPending = false;
        if (parentWidget())
            emit clicked(false);
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void CColorPicker::OnClicked()
{
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    new CColorPopup(QPoint(topLeft.x(), topLeft.y() + height()), m_color, this);
    Notify(PICKMSG_OPENED, m_color);
}

void CColorPicker::OnPopupMessage(int message, COLORREF wParam)
{
    if (message == PICKMSG_ACCEPTED)
        OnPopupAccepted(wParam);
    else if (message == PICKMSG_CANCELLED)
        OnPopupCancelled(wParam);
}

void CColorPicker::NotifyColorChanged()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent description(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
}

int CColorPicker::OnPopupAccepted(COLORREF wParam)
{
    m_color = wParam;
    NotifyColorChanged();
    Notify(PICKMSG_CLOSED, wParam);
    Notify(PICKMSG_ACCEPTED, wParam);
    // The face shows the stored colour once the popup has gone.
    update();
    return 0;
}

int CColorPicker::OnPopupCancelled(COLORREF wParam)
{
    m_color = wParam;
    NotifyColorChanged();
    Notify(PICKMSG_CLOSED, wParam);
    Notify(PICKMSG_CANCELLED, wParam);
    update();
    return 0;
}

void CColorPicker::Notify(int message, COLORREF color)
{
    if (!parentWidget())
        return;
    emit notify(message, color, m_ctrlId);
    switch (message) {
    case PICKMSG_OPENED: emit opened(color, m_ctrlId); break;
    case PICKMSG_CLOSED: emit closed(color, m_ctrlId); break;
    case PICKMSG_ACCEPTED: emit accepted(color, m_ctrlId); break;
    case PICKMSG_CANCELLED: emit cancelled(color, m_ctrlId); break;
    default: break;
    }
}
