// SPDX-License-Identifier: GPL-3.0-or-later
#include "picker/ColorPopup.h"

#include "PickerAccessible.h"
#include "PickerMetrics.h"
#include "picker/ColorPicker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

// The platform's edge width (the margin m), in pixels.
constexpr int kEdgeWidth = 2;

QRect ToQRect(const picker::PickRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// A 1-pixel edge on all four sides of r: topLeft on the top and left lines,
// bottomRight on the bottom and right lines (which own the corners they meet).
void DrawEdge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

}  // namespace

CColorPopup::CColorPopup(QPoint anchor, COLORREF initialColor, CColorPicker* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), m_owner(owner), m_margin(kEdgeWidth),
      m_initialColor(initialColor), m_currentColor(initialColor)
{
    // A press outside never reaches the window below: the popup decides what
    // a press or release outside it means.
    setAttribute(Qt::WA_NoMouseReplay);
    m_font = QApplication::font("QMessageBox");
    if (!Create(anchor, initialColor, owner)) {
        // Without a window nothing would ever end this object's life.
        m_destroyed = true;
        deleteLater();
    }
}

CColorPopup::~CColorPopup() = default;

bool CColorPopup::Create(QPoint anchor, COLORREF initialColor, CColorPicker* owner)
{
    m_owner = owner;
    m_initialColor = m_currentColor = initialColor;
    if (!owner)
        return false;
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    move(anchor);
    m_customText = QStringLiteral("Other ...");
    PlaceWindow();
    m_chosenIndex = picker::ChosenIndexFor(initialColor);
    // Qt's popup handling holds the pointer and the keys while the popup is
    // shown (an X pointer grab; on Wayland an xdg_popup with its grab).
    show();
    setFocus(Qt::PopupFocusReason);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { OnActivateApp(state == Qt::ApplicationActive); });
    return true;
}

void CColorPopup::PlaceWindow()
{
    const QFontMetrics metrics(m_font);
    const int tx = metrics.horizontalAdvance(m_customText);
    const int ty = metrics.height();
    picker::PickRect screen{0, 0, 1 << 20, 1 << 20};
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        const QRect g = primary->geometry();
        screen = picker::PickRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    }
    const QPoint anchor = pos();
    const int pickerHeight = m_owner ? m_owner->height() : 0;
    const picker::PickPoint at{anchor.x(), anchor.y()};
    const int cell = picker::ScaledToFont(CELL_SIZE, this);
    // On Wayland the compositor keeps the popup on the screen: a client does
    // not know where its windows are.
    m_layout = ClientPlacesWindows()
                   ? picker::PlaceWindow(at, m_count, m_margin, tx, ty, screen, pickerHeight, cell)
                   : picker::LayoutPopup(at, m_count, m_margin, tx, ty, cell);
    m_columns = m_layout.columns;
    m_rows = m_layout.rows;
    setGeometry(ToQRect(m_layout.windowRect));
}

bool CColorPopup::ClientPlacesWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool CColorPopup::PressOutsideCancels() const
{
    return s_pressOutsideCancels.value_or(!ClientPlacesWindows());
}

QRect CColorPopup::EntryRect(int index) const
{
    if (index == CUSTOM_INDEX)
        return ToQRect(m_layout.customRect);
    if (index >= 0 && index < m_count)
        return ToQRect(picker::CellRect(m_layout, index));
    return QRect();
}

void CColorPopup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int i = 0; i < m_count; ++i)
        DrawEntry(p, i);
    DrawEntry(p, CUSTOM_INDEX);
    const QPalette& pal = palette();
    const QRect r = rect();
    DrawEdge(p, r, pal.color(QPalette::Midlight), pal.color(QPalette::Shadow));
    DrawEdge(p, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Light), pal.color(QPalette::Dark));
}

void CColorPopup::DrawEntry(QPainter& p, int index)
{
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button);
    const QColor highlight = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
    const int m = m_margin;
    const bool hot = index == m_hotIndex;
    const bool chosen = index == m_chosenIndex;

    if (index >= 0 && index < m_count) {
        const QRect cell = EntryRect(index);
        p.fillRect(cell, chosen && !hot ? highlight : face);
        if (hot)
            DrawEdge(p, cell, highlight, shadow);
        else if (chosen)
            DrawEdge(p, cell, shadow, highlight);
        const QRect swatch = cell.adjusted(m + 1, m + 1, -(m + 1), -(m + 1));
        p.fillRect(swatch, shadow);
        p.fillRect(swatch.adjusted(1, 1, -1, -1),
                   QColor::fromRgb(ColorrefToArgb(POPUP_COLORS[static_cast<std::size_t>(index)])));
        return;
    }
    if (index != CUSTOM_INDEX)
        return;

    const QRect custom = EntryRect(CUSTOM_INDEX);
    QRect r = custom.adjusted(0, 2 * m, 0, 0);
    p.fillRect(r, face);
    const int lineLeft = custom.left() + 2 * m;
    const int lineLength = custom.width() - 4 * m;
    p.fillRect(QRect(lineLeft, custom.top(), lineLength, 1), shadow);
    p.fillRect(QRect(lineLeft, custom.top() + 1, lineLength, 1), highlight);
    r.adjust(1, 1, -1, -1);
    p.fillRect(r, chosen && !hot ? pal.color(QPalette::Midlight) : face);
    if (hot)
        DrawEdge(p, r, highlight, shadow);
    else if (chosen)
        DrawEdge(p, r, shadow, highlight);
    p.setFont(m_font);
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_customText);
}

void CColorPopup::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // A press outside cancels where the window system ends the popup on a
    // press anyway (Wayland); elsewhere only the release counts.
    if (!m_destroyed && PressOutsideCancels() && !rect().contains(event->position().toPoint()))
        Finish(PICKMSG_CANCELLED);
}

void CColorPopup::mouseMoveEvent(QMouseEvent* event)
{
    if (m_destroyed)
        return;
    const QPoint q = event->position().toPoint();
    const int target = picker::HitTest(m_layout, picker::PickPoint{q.x(), q.y()});
    if (target != NO_INDEX && target != m_hotIndex)
        SetHotIndex(target);
    event->accept();
}

void CColorPopup::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (m_destroyed || event->button() != Qt::LeftButton)
        return;
    // Positions are in the popup's own coordinates on every platform (Qt maps
    // the pointer outside the popup into them).
    Finish(rect().contains(event->position().toPoint()) ? PICKMSG_ACCEPTED : PICKMSG_CANCELLED);
}

void CColorPopup::keyPressEvent(QKeyEvent* event)
{
    if (m_destroyed) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        SetHotIndex(picker::NavigateTarget(m_hotIndex, picker::NavKey::Left, m_count, m_columns));
        break;
    case Qt::Key_Right:
        SetHotIndex(picker::NavigateTarget(m_hotIndex, picker::NavKey::Right, m_count, m_columns));
        break;
    case Qt::Key_Up:
        SetHotIndex(picker::NavigateTarget(m_hotIndex, picker::NavKey::Up, m_count, m_columns));
        break;
    case Qt::Key_Down:
        SetHotIndex(picker::NavigateTarget(m_hotIndex, picker::NavKey::Down, m_count, m_columns));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: Finish(PICKMSG_ACCEPTED); break;
    case Qt::Key_Escape: Finish(PICKMSG_CANCELLED); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void CColorPopup::closeEvent(QCloseEvent* event)
{
    // The window system ended the popup (on Wayland a click outside this
    // program's windows): that is a cancel. The object lives on until its
    // deferred deletion.
    event->accept();
    if (!m_destroyed && !m_colorDialogOpen)
        Finish(PICKMSG_CANCELLED);
}

void CColorPopup::OnActivateApp(bool active)
{
    if (!active && !m_destroyed)
        Finish(PICKMSG_CANCELLED);
}

void CColorPopup::SetHotIndex(int target)
{
    if (m_hotIndex == CUSTOM_INDEX || (m_hotIndex >= 0 && m_hotIndex < m_count)) {
        const int old = m_hotIndex;
        m_hotIndex = NO_INDEX;
        update(EntryRect(old));
    }
    m_hotIndex = target;
    update(EntryRect(target));
    picker::NotifyEntryFocus(this, target);
    if (target == CUSTOM_INDEX) {
        Send(PICKMSG_HOVER, m_initialColor);
    } else {
        m_currentColor = POPUP_COLORS[static_cast<std::size_t>(target)];
        Send(PICKMSG_HOVER, m_currentColor);
    }
}

void CColorPopup::Finish(int message)
{
    if (message == PICKMSG_CANCELLED)
        m_currentColor = m_initialColor;
    if (message == PICKMSG_ACCEPTED && m_hotIndex == CUSTOM_INDEX && !m_colorDialogOpen) {
        m_colorDialogOpen = true;
        const QPointer<CColorPopup> self(this);
        QWidget* const dialogParent = LeavePopupMode();
        QPointer<QColorDialog> dialog =
            new QColorDialog(QColor::fromRgb(ColorrefToArgb(m_initialColor)), dialogParent);
        dialog->setOptions(QColorDialog::DontUseNativeDialog);
        const int result = dialog->exec();
        if (!self) {
            if (dialog)
                dialog->deleteLater();
            return;
        }
        const QColor chosen = dialog ? dialog->selectedColor() : QColor();
        delete dialog;
        if (result == QDialog::Accepted && chosen.isValid()) {
            m_currentColor = ArgbToColorref(chosen.rgb());
        } else {
            message = PICKMSG_CANCELLED;
            m_currentColor = m_initialColor;
        }
        m_colorDialogOpen = false;
    }
    Send(message, m_currentColor);
    if (!m_colorDialogOpen)
        DestroyWindow();
}

void CColorPopup::DestroyWindow()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // The keyboard focus goes back to the picker's window, unless another
    // program has taken it (the deactivation that ended the popup).
    if (m_owner && m_owner->window()->isVisible() &&
        QGuiApplication::applicationState() == Qt::ApplicationActive)
        m_owner->window()->activateWindow();
    hide();
    deleteLater();
}

QWidget* CColorPopup::LeavePopupMode()
{
    // A shown Qt::Popup receives every pointer event of the program, so a
    // modal dialog opened from it would get none. The popup leaves Qt's popup
    // handling for the dialog's run: where the program places its windows it
    // is shown again, unchanged, as a plain frameless window; on Wayland a
    // top-level window could not be put back beside the picker, and it stays
    // hidden. The switch happens inside this object's own event handler: Qt
    // keeps the window object and only changes its type.
    const QRect g = geometry();
    const bool reshow = ClientPlacesWindows();
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    if (!reshow)
        return m_owner ? m_owner->window() : nullptr;
    setGeometry(g);
    show();
    return this;
}

void CColorPopup::Send(int message, COLORREF wParam)
{
    emit messageSent(message, wParam);
    if (m_owner)
        m_owner->OnPopupMessage(message, wParam);
}
