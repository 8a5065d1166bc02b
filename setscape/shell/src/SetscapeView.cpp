// SPDX-License-Identifier: GPL-3.0-or-later
#include "setscape/SetscapeView.h"

#include "common/WaitCursor.h"
#include "engine/Grid.h"
#include "engine/PrecisionHint.h"
#include "engine/SettingsStore.h"
#include "setscape/ColoringMenu.h"
#include "setscape/CommandIds.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QInputEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QShowEvent>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

namespace {

// The sunken edge around the picture, in pixels on each side.
constexpr int kEdgeWidth = 2;

// Positions arrive as device pixels divided by the ratio; a product within
// this of a whole device pixel is that pixel.
constexpr double kDeviceSlack = 1.0 / 4096;

// The client extent, in the view's coordinates, that holds `size` device
// pixels at `ratio` when the picture starts at the first whole device pixel
// inside the edge: at a fractional ratio that start is up to a pixel in.
int ClientExtent(int size, qreal ratio)
{
    if (ratio == 1.0)
        return size;
    const int extent = (int)std::ceil((double)size / ratio - kDeviceSlack);
    return ratio == std::floor(ratio) ? extent : extent + 1;
}

// The whole device pixel at or after `v` device pixels.
int DeviceCeil(double v)
{
    return (int)std::ceil(v - kDeviceSlack);
}

// The device pixel that holds `v` device pixels.
int DeviceFloor(double v)
{
    return (int)std::floor(v + kDeviceSlack);
}

}  // namespace

// The view's command map. An entry without a handler is shown disabled.
// The file commands' handlers live in SetscapeViewFiles.cpp, Options in
// SetscapeViewOptions.cpp, Go To and Copy Position in SetscapeViewPosition.cpp.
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
    {ID_VIEW_GOTO, &CSetscapeView::OnViewGoTo, nullptr},
    {ID_VIEW_COPYPOSITION, &CSetscapeView::OnViewCopyPosition, &CSetscapeView::OnUpdateNeedPicture},
    {ID_VIEW_DEEPZOOM, &CSetscapeView::OnViewDeepZoom, &CSetscapeView::OnUpdateViewDeepZoom},
};

CSetscapeView::CSetscapeView(QWidget* parent) : QFrame(parent)
{
    m_localClock.start();
    LoadSettings(*this);
    m_deepZoom = ReadDeepZoomSetting();

    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kEdgeWidth);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The navigation keys come to the view; a screen reader names it.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Picture"));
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

FrameValues CSetscapeView::DrawExactPicture()
{
    const GridRequest request = GridRequestFrom(*this);
    RenderGrid(request, m_memDC.GridTarget(request.size));
    return request.frame;
}

void CSetscapeView::RenderPicture()
{
    const WaitCursor wait;
    m_noPicture = false;
    std::optional<FrameValues> exactFrame;
    if (m_deepZoom)
        DrawDeepPicture();
    else
        exactFrame = DrawExactPicture();
    // The render's end is read before the picture goes to the screen: a
    // release made once it can be seen answers it and is a click, however
    // late this thread comes back from showing it.
    const auto end = m_eventClock.Now(LocalMs());
    repaint(PictureRect());
    if (exactFrame)
        ShowPrecisionHint(*exactFrame);
    if (end) {
        m_releaseDrops.RenderEnded(*end);
        m_notchDrops.RenderEnded(*end);
        m_keyDrops.RenderEnded(*end);
    }
    emit commandStatesChanged();
}

const char* const CSetscapeView::kPrecisionHintText =
    "Doubles have run out of digits at this depth: neighboring pixels show the same "
    "point, so the picture streaks and turns into blocks. Turn on View > Deep Zoom to "
    "zoom in further.";

void CSetscapeView::ShowPrecisionHint(const FrameValues& frame)
{
    if (m_precisionHinted || !DoublesRunOut(frame, m_size))
        return;
    // A window of its own at the pointer: nothing is drawn over the picture.
    m_precisionHinted = true;
    m_precisionHint.ShowAt(QCursor::pos(), QString::fromLatin1(kPrecisionHintText));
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
    m_sizedRatio = devicePixelRatioF();
    const int client = ClientExtent(size, m_sizedRatio);
    setFixedSize(client + 2 * frameWidth(), client + 2 * frameWidth());
    // The frame takes its fixed size from its layout: apply it now, not at
    // the next turn of the event loop, so a render that follows is shown
    // whole.
    QWidget* frame = window();
    if (frame != this && frame->layout())
        frame->layout()->activate();
}

QRect CSetscapeView::PictureRect() const
{
    if (devicePixelRatioF() != 1.0)
        return contentsRect();
    return QRect(contentsRect().topLeft(), m_bitmap.size());
}

QPoint CSetscapeView::PictureDeviceOrigin() const
{
    const qreal ratio = devicePixelRatioF();
    const QPoint inside = mapTo(window(), contentsRect().topLeft());
    return QPoint(DeviceCeil(inside.x() * ratio), DeviceCeil(inside.y() * ratio));
}

void CSetscapeView::FollowScreenRatio()
{
    if (devicePixelRatioF() != m_sizedRatio)
        SetClientSize(m_size);
}

void CSetscapeView::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    FollowScreenRatio();
    QWindow* handle = window()->windowHandle();
    if (!m_followsScreen && handle) {
        m_followsScreen = true;
        connect(handle, &QWindow::screenChanged, this, [this] { FollowScreenRatio(); });
    }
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
    return (entry && entry->handler) || ColoringOfCommand(id);
}

bool CSetscapeView::OnCmdMsg(int id)
{
    if (const auto mode = ColoringOfCommand(id)) {
        OnViewColoring(*mode);
        return true;
    }
    const CommandEntry* entry = FindCommand(id);
    if (!entry || !entry->handler)
        return false;
    (this->*entry->handler)();
    return true;
}

bool CSetscapeView::OnUpdateCmdUI(int id, QAction* action)
{
    if (const auto mode = ColoringOfCommand(id)) {
        action->setEnabled(true);
        action->setChecked(*mode == m_coloring);
        return true;
    }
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
    if (m_deepZoom) {
        DeepMoveThen([&](DeepPosition& p) {
            DeepClick(p, DeepMove::ZoomIn, point.x(), point.y(), m_halfSize, m_zoomRate);
        });
        return;
    }
    const ViewPosition before = PositionOf(*this);
    ApplyClick(*this, MouseButton::Left, point.x(), point.y());
    RenderMove(before);
}

void CSetscapeView::OnRButtonUp(QPoint point)
{
    if (m_deepZoom) {
        DeepMoveThen([&](DeepPosition& p) {
            DeepClick(p, DeepMove::ZoomOut, point.x(), point.y(), m_halfSize, m_zoomRate);
        });
        return;
    }
    const ViewPosition before = PositionOf(*this);
    ApplyClick(*this, MouseButton::Right, point.x(), point.y());
    RenderMove(before);
}

void CSetscapeView::OnMButtonUp(QPoint point)
{
    if (m_deepZoom) {
        DeepMoveThen([&](DeepPosition& p) {
            DeepClick(p, DeepMove::Recentre, point.x(), point.y(), m_halfSize, m_zoomRate);
        });
        return;
    }
    const ViewPosition before = PositionOf(*this);
    ApplyClick(*this, MouseButton::Middle, point.x(), point.y());
    RenderMove(before);
}

void CSetscapeView::OnMouseWheel(WheelNotch notch, QPoint point)
{
    if (m_deepZoom) {
        DeepMoveThen([&](DeepPosition& p) {
            DeepWheelNotch(p, notch == WheelNotch::Away, point.x(), point.y(), m_halfSize,
                           m_zoomRate);
        });
        return;
    }
    const ViewPosition before = PositionOf(*this);
    ApplyWheelNotch(*this, notch, point.x(), point.y());
    RenderMove(before);
}

void CSetscapeView::OnKeyDown(const KeyClick& click)
{
    switch (click.button) {
    case MouseButton::Left: OnLButtonUp(click.point); break;
    case MouseButton::Right: OnRButtonUp(click.point); break;
    case MouseButton::Middle: OnMButtonUp(click.point); break;
    }
}

void CSetscapeView::OnViewRestart()
{
    m_precisionHinted = false;
    if (m_deepZoom) {
        DeepMoveThen([](DeepPosition& p) { p = FullDeepPosition(); });
        return;
    }
    const ViewPosition before = PositionOf(*this);
    RestartView(*this);
    RenderMove(before);
}

template <class Move> void CSetscapeView::DeepMoveThen(Move move)
{
    const DeepPosition before = m_deep;
    if (m_noPicture)
        m_deep = FullDeepPosition();
    else
        move(m_deep);
    DeepRenderMove(before);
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
    if (m_deepZoom) {
        if (const auto position = m_deepHistory.Back()) {
            m_deep = *position;
            RenderPicture();
        }
        return;
    }
    if (const auto position = m_history.Back()) {
        ApplyPosition(*this, *position);
        RenderPicture();
    }
}

void CSetscapeView::OnViewForward()
{
    if (m_deepZoom) {
        if (const auto position = m_deepHistory.Forward()) {
            m_deep = *position;
            RenderPicture();
        }
        return;
    }
    if (const auto position = m_history.Forward()) {
        ApplyPosition(*this, *position);
        RenderPicture();
    }
}

void CSetscapeView::OnUpdateViewBack(QAction* action)
{
    action->setEnabled(m_deepZoom ? m_deepHistory.CanGoBack() : m_history.CanGoBack());
}

void CSetscapeView::OnUpdateViewForward(QAction* action)
{
    action->setEnabled(m_deepZoom ? m_deepHistory.CanGoForward() : m_history.CanGoForward());
}

void CSetscapeView::OnViewColoring(ColoringMode mode)
{
    m_coloring = mode;
    WriteColoringSetting(mode);
    if (!m_noPicture)
        RenderPicture();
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
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::Wheel)
        LogWindowPointer(watched, *static_cast<const QSinglePointEvent*>(event));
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

void CSetscapeView::LogWindowPointer(const QObject* watched, const QSinglePointEvent& event)
{
    // The window's event has the platform's position; the widget's copy is
    // rounded to whole points, which at ratio 2 loses every odd device pixel.
    const QWindow* handle = window()->windowHandle();
    if (m_pointerLog.Installed() || !handle || watched != handle)
        return;
    DevicePointerEvent e;
    const bool wheel = event.type() == QEvent::Wheel;
    e.kind = wheel ? DevicePointerEvent::Kind::Press : DevicePointerEvent::Kind::Release;
    e.time = (std::uint32_t)event.timestamp();
    e.window = (std::uint32_t)handle->winId();
    // Numbered as X numbers them, as the lookups do.
    e.button = wheel                                ? 4
               : event.button() == Qt::LeftButton   ? 1
               : event.button() == Qt::MiddleButton ? 2
               : event.button() == Qt::RightButton  ? 3
                                                    : 0;
    const qreal ratio = devicePixelRatioF();
    e.x = event.scenePosition().x() * ratio;
    e.y = event.scenePosition().y() * ratio;
    m_pointerLog.Add(e);
}

void CSetscapeView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    drawFrame(&painter);
    if (devicePixelRatioF() != 1.0) {
        PaintScaled(painter, *event);
        return;
    }
    const QRect picture = PictureRect();
    const QRect damaged = event->rect() & picture;
    if (!damaged.isEmpty())
        painter.drawImage(damaged.topLeft(), m_bitmap, damaged.translated(-picture.topLeft()));
    // Client area the picture does not cover shows the window background.
    const QRegion rest = (event->region() & contentsRect()) - picture;
    for (const QRect& r : rest)
        painter.fillRect(r, palette().base());
}

void CSetscapeView::PaintScaled(QPainter& painter, const QPaintEvent& event)
{
    painter.fillRect(event.rect() & contentsRect(), palette().base());
    // The painter maps the view's coordinates to device pixels; the picture
    // goes through a transform that is a pure whole-pixel translation on the
    // device, so each of its pixels lands on one device pixel unscaled.
    const qreal ratio = devicePixelRatioF();
    const QTransform toDevice = painter.deviceTransform();
    const QPointF viewOnDevice = QPointF(mapTo(window(), QPoint(0, 0))) * ratio;
    const QPointF origin =
        QPointF(PictureDeviceOrigin()) - viewOnDevice + toDevice.map(QPointF(0, 0));
    painter.setWorldTransform(QTransform::fromTranslate(origin.x(), origin.y()) *
                              toDevice.inverted());
    painter.drawImage(QPoint(0, 0), m_bitmap);
}

std::optional<QPointF> CSetscapeView::ServerPosition(DevicePointerEvent::Kind kind,
                                                     const QInputEvent& event,
                                                     std::uint32_t firstButton,
                                                     std::uint32_t lastButton) const
{
    const QWindow* handle = window()->windowHandle();
    if (!handle)
        return std::nullopt;
    const auto found = m_pointerLog.Find(kind, (std::uint32_t)event.timestamp(),
                                         (std::uint32_t)handle->winId(), firstButton, lastButton);
    if (!found)
        return std::nullopt;
    return QPointF(found->x, found->y);
}

std::optional<QPoint> CSetscapeView::PicturePoint(QPointF pos,
                                                  std::optional<QPointF> onDevice) const
{
    const qreal ratio = devicePixelRatioF();
    QPoint point;
    if (ratio == 1.0) {
        const QRect picture = PictureRect();
        point = QPoint((int)std::floor(pos.x()) - picture.left(),
                       (int)std::floor(pos.y()) - picture.top());
    } else {
        // The device pixel under the pointer in the window, less the
        // picture's: where the server put it when known, else Qt's position.
        const QPointF inWindow =
            onDevice ? *onDevice : (QPointF(mapTo(window(), QPoint(0, 0))) + pos) * ratio;
        point =
            QPoint(DeviceFloor(inWindow.x()), DeviceFloor(inWindow.y())) - PictureDeviceOrigin();
    }
    const QSize picture = m_bitmap.size();
    if (point.x() < 0 || point.y() < 0 || point.x() >= picture.width() ||
        point.y() >= picture.height())
        return std::nullopt;
    return point;
}

void CSetscapeView::keyPressEvent(QKeyEvent* event)
{
    const std::optional<KeyClick> click = KeyClickFor(event->key(), event->modifiers(), *this);
    if (!click) {
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
    // A press made while a render ran is dropped, each auto-repeat with it.
    // A zero stamp is a press made without a time, never taken for one.
    const auto stamp = (std::uint32_t)event->timestamp();
    if (stamp != 0 && m_keyDrops.Drops(stamp))
        return;
    OnKeyDown(*click);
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
    // made; only releases over the picture are clicks. X numbers the buttons
    // 1 left, 2 middle, 3 right.
    const std::uint32_t xButton = button == MouseButton::Left     ? 1
                                  : button == MouseButton::Middle ? 2
                                                                  : 3;
    const std::optional<QPoint> point =
        PicturePoint(event->position(),
                     ServerPosition(DevicePointerEvent::Kind::Release, *event, xButton, xButton));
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
    // X reports a notch as a press and a release of buttons 4 to 7 (Qt
    // stamps the wheel event with either), smooth scrolling as a motion.
    std::optional<QPointF> onDevice = ServerPosition(DevicePointerEvent::Kind::Press, *event, 4, 7);
    if (!onDevice)
        onDevice = ServerPosition(DevicePointerEvent::Kind::Release, *event, 4, 7);
    if (!onDevice)
        onDevice = ServerPosition(DevicePointerEvent::Kind::Motion, *event, 0, 0);
    const std::optional<QPoint> point = PicturePoint(event->position(), onDevice);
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
