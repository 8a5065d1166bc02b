// SPDX-License-Identifier: GPL-3.0-or-later
#include "setscape/SetscapeView.h"

#include "common/WaitCursor.h"
#include "engine/Grid.h"
#include "engine/SettingsStore.h"
#include "setscape/CommandIds.h"

#include <QAction>
#include <QApplication>
#include <QInputEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>

#include <cmath>

namespace {

// The sunken edge around the picture, in pixels on each side.
constexpr int kEdgeWidth = 2;

}  // namespace

// The view's command map. An entry without a handler is shown disabled.
// The file commands' handlers live in SetscapeViewFiles.cpp, Options in
// SetscapeViewOptions.cpp.
const CSetscapeView::CommandEntry CSetscapeView::kCommandMap[] = {
    {ID_VIEW_RESTART, &CSetscapeView::OnViewRestart, nullptr},
    {ID_VIEW_REFRESH, &CSetscapeView::OnViewRefresh, nullptr},
    {ID_VIEW_OPTIONS, &CSetscapeView::OnViewOptions, nullptr},
    {ID_FILE_SAVEBMP, &CSetscapeView::OnFileSaveBmp, &CSetscapeView::OnUpdateNeedPicture},
    {ID_FILE_COPY, &CSetscapeView::OnFileCopy, &CSetscapeView::OnUpdateNeedPicture},
    {ID_FILE_SAVESPOT, &CSetscapeView::OnFileSaveSpot, &CSetscapeView::OnUpdateNeedPicture},
    {ID_FILE_LOADSPOT, &CSetscapeView::OnFileLoadSpot, nullptr},
    {ID_VIEW_BACK, &CSetscapeView::OnViewBack, &CSetscapeView::OnUpdateViewBack},
    {ID_VIEW_FORWARD, &CSetscapeView::OnViewForward, &CSetscapeView::OnUpdateViewForward},
};

CSetscapeView::CSetscapeView(QWidget* parent) : QFrame(parent)
{
    m_localClock.start();
    LoadSettings(*this);

    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kEdgeWidth);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Input anywhere in the program maps the local clock to event time.
    qApp->installEventFilter(this);

    m_memDC.SelectObject(&m_bitmap);
    RecreatePicture();
}

CSetscapeView::~CSetscapeView()
{
    m_memDC.SelectObject(nullptr);
}

void CSetscapeView::UpdateColorSteps()
{
    ::UpdateColorSteps(*this);
}

void CSetscapeView::RenderPicture()
{
    const GridRequest request = GridRequestFrom(*this);
    const WaitCursor wait;
    m_noPicture = false;
    RenderGrid(request, m_memDC.GridTarget(request.size));
    // The render's end is read before the picture goes to the screen: a
    // release made once it can be seen answers it and is a click, however
    // late this thread comes back from showing it.
    const auto end = m_eventClock.Now(LocalMs());
    repaint(PictureRect());
    if (end) {
        m_releaseDrops.RenderEnded(*end);
        m_notchDrops.RenderEnded(*end);
    }
    emit commandStatesChanged();
}

void CSetscapeView::RecreatePicture()
{
    m_bitmap = QImage(m_size, m_size, QImage::Format_RGB32);
    m_memDC.SelectObject(&m_bitmap);
    m_memDC.FillSolidRect(QRect(0, 0, m_size, m_size), 0);
    SetClientSize(m_size);
    update();
}

void CSetscapeView::SetClientSize(int size)
{
    setFixedSize(size + 2 * frameWidth(), size + 2 * frameWidth());
    // The frame takes its fixed size from its layout: apply it now, not at
    // the next turn of the event loop, so a render that follows is shown
    // whole.
    QWidget* frame = window();
    if (frame != this && frame->layout())
        frame->layout()->activate();
}

QRect CSetscapeView::PictureRect() const
{
    return QRect(contentsRect().topLeft(), m_bitmap.size());
}

const CSetscapeView::CommandEntry* CSetscapeView::FindCommand(int id)
{
    for (const CommandEntry& entry : kCommandMap)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

bool CSetscapeView::HandlesCommand(int id)
{
    const CommandEntry* entry = FindCommand(id);
    return entry && entry->handler;
}

bool CSetscapeView::OnCmdMsg(int id)
{
    const CommandEntry* entry = FindCommand(id);
    if (!entry || !entry->handler)
        return false;
    (this->*entry->handler)();
    return true;
}

bool CSetscapeView::OnUpdateCmdUI(int id, QAction* action)
{
    const CommandEntry* entry = FindCommand(id);
    if (!entry)
        return false;
    if (!entry->handler)
        action->setEnabled(false);
    else if (entry->update)
        (this->*entry->update)(action);
    else
        action->setEnabled(true);
    return true;
}

void CSetscapeView::OnLButtonUp(QPoint point)
{
    const ViewPosition before = PositionOf(*this);
    ApplyClick(*this, MouseButton::Left, point.x(), point.y());
    RenderMove(before);
}

void CSetscapeView::OnRButtonUp(QPoint point)
{
    const ViewPosition before = PositionOf(*this);
    ApplyClick(*this, MouseButton::Right, point.x(), point.y());
    RenderMove(before);
}

void CSetscapeView::OnMButtonUp(QPoint point)
{
    const ViewPosition before = PositionOf(*this);
    ApplyClick(*this, MouseButton::Middle, point.x(), point.y());
    RenderMove(before);
}

void CSetscapeView::OnMouseWheel(WheelNotch notch, QPoint point)
{
    const ViewPosition before = PositionOf(*this);
    ApplyWheelNotch(*this, notch, point.x(), point.y());
    RenderMove(before);
}

void CSetscapeView::OnViewRestart()
{
    const ViewPosition before = PositionOf(*this);
    RestartView(*this);
    RenderMove(before);
}

void CSetscapeView::RenderMove(const ViewPosition& before)
{
    if (m_history.Empty() && !m_noPicture)
        m_history.Visit(before);
    m_history.Visit(PositionOf(*this));
    RenderPicture();
}

void CSetscapeView::OnViewBack()
{
    if (const auto position = m_history.Back()) {
        ApplyPosition(*this, *position);
        RenderPicture();
    }
}

void CSetscapeView::OnViewForward()
{
    if (const auto position = m_history.Forward()) {
        ApplyPosition(*this, *position);
        RenderPicture();
    }
}

void CSetscapeView::OnUpdateViewBack(QAction* action)
{
    action->setEnabled(m_history.CanGoBack());
}

void CSetscapeView::OnUpdateViewForward(QAction* action)
{
    action->setEnabled(m_history.CanGoForward());
}

void CSetscapeView::OnViewRefresh()
{
    RenderPicture();
}

void CSetscapeView::OnUpdateNeedPicture(QAction* action)
{
    action->setEnabled(!m_noPicture);
}

bool CSetscapeView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        // A zero stamp is an event made without a time.
        if (const auto stamp = static_cast<QInputEvent*>(event)->timestamp())
            m_eventClock.Observe((std::uint32_t)stamp, LocalMs());
        break;
    default: break;
    }
    return QFrame::eventFilter(watched, event);
}

void CSetscapeView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect picture = PictureRect();
    const QRect damaged = event->rect() & picture;
    if (!damaged.isEmpty())
        painter.drawImage(damaged.topLeft(), m_bitmap, damaged.translated(-picture.topLeft()));
    // Client area the picture does not cover shows the window background.
    const QRegion rest = (event->region() & contentsRect()) - picture;
    for (const QRect& r : rest)
        painter.fillRect(r, palette().base());
}

std::optional<QPoint> CSetscapeView::PicturePoint(QPointF pos) const
{
    const QRect picture = PictureRect();
    const QPoint point((int)std::floor(pos.x()) - picture.left(),
                       (int)std::floor(pos.y()) - picture.top());
    if (point.x() < 0 || point.y() < 0 || point.x() >= picture.width() ||
        point.y() >= picture.height())
        return std::nullopt;
    return point;
}

void CSetscapeView::mouseReleaseEvent(QMouseEvent* event)
{
    MouseButton button;
    switch (event->button()) {
    case Qt::LeftButton: button = MouseButton::Left; break;
    case Qt::RightButton: button = MouseButton::Right; break;
    case Qt::MiddleButton: button = MouseButton::Middle; break;
    // The side buttons are Back and Forward, over any part of the view.
    case Qt::BackButton: OnViewBack(); return;
    case Qt::ForwardButton: OnViewForward(); return;
    default: QFrame::mouseReleaseEvent(event); return;
    }
    // Qt sends the release to the widget that got the press, wherever it is
    // made; only releases over the picture are clicks.
    const std::optional<QPoint> point = PicturePoint(event->position());
    if (!point) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    if (!m_releaseDrops.TakeRelease(button, (std::uint32_t)event->timestamp())) {
        switch (button) {
        case MouseButton::Left: OnLButtonUp(*point); break;
        case MouseButton::Right: OnRButtonUp(*point); break;
        case MouseButton::Middle: OnMButtonUp(*point); break;
        }
    }
}

void CSetscapeView::wheelEvent(QWheelEvent* event)
{
    const std::optional<QPoint> point = PicturePoint(event->position());
    if (!point) {
        QFrame::wheelEvent(event);
        return;
    }
    event->accept();
    // A notch made while a render ran is dropped whole, its delta with it.
    if (m_notchDrops.Drops((std::uint32_t)event->timestamp()))
        return;
    const std::int64_t notches = m_wheel.Add(event->angleDelta().y());
    if (notches == 0)
        return;
    // One notch renders; any further notches of the same event were made
    // before that render ended, and are dropped like the ones made during it.
    m_wheel.Reset();
    OnMouseWheel(notches > 0 ? WheelNotch::Away : WheelNotch::Toward, *point);
}
