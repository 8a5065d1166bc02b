// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CSetscapeView: the child window that fills the main frame. It owns the
// render state and the off-screen picture, shows the picture inside a sunken
// edge, turns button releases and keys into navigation and handles the File
// and View commands (those it has handlers for).
//
// One picture pixel is one device pixel at any device pixel ratio: the
// picture is drawn unscaled at a whole device pixel, and input positions are
// mapped to whole device pixels before they become picture pixels.

#include "engine/DeepPosition.h"
#include "engine/DeepText.h"
#include "engine/EscapeTime.h"
#include "engine/Navigation.h"
#include "engine/RenderState.h"
#include "engine/SpotRecord.h"
#include "engine/ViewHistory.h"
#include "setscape/DevicePointer.h"
#include "setscape/FileDialog.h"
#include "setscape/HintTip.h"
#include "setscape/KeyClick.h"
#include "setscape/MemDC.h"
#include "setscape/ReleaseDrop.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <optional>

class QAction;
class QInputEvent;
class QPainter;
class QSinglePointEvent;

class CSetscapeView : public QFrame, public RenderState {
    Q_OBJECT
public:
    // Loads the six settings and the Coloring and creates the black m_size x
    // m_size picture.
    explicit CSetscapeView(QWidget* parent = nullptr);
    ~CSetscapeView() override;

    // Sets m_stepR/G/B from m_inColor, m_outColor and m_maxIter.
    void UpdateColorSteps();
    // Draws the whole picture from the state into m_bitmap, shows it in one
    // synchronous repaint and arms the dropping of releases made meanwhile.
    void RenderPicture();

    // Replaces the picture by a black m_size x m_size one and sizes the view
    // so that its client area holds it exactly (the frame follows).
    void RecreatePicture();
    // Fixes the view's outer size so that its client area holds size x size
    // device pixels: exactly at ratio 1 and at whole ratios; at a fractional
    // ratio the area is rounded up and one device pixel wider and taller, as
    // the picture starts at the first whole device pixel inside the edge.
    void SetClientSize(int size);
    // The picture's place in the view's coordinates (inside the sunken edge);
    // at a fractional ratio the client area it lies in.
    QRect PictureRect() const;
    // The picture's top left in device pixels of the view's top-level
    // window.
    QPoint PictureDeviceOrigin() const;

    // Command routing: the frame offers every command to the view first.
    // OnCmdMsg runs the view's handler of `id` and reports whether it has one.
    bool OnCmdMsg(int id);
    // Sets the enabled state of `action` for command `id` when the view owns
    // the command; false when it does not.
    bool OnUpdateCmdUI(int id, QAction* action);
    // Whether the view has a handler for command `id`.
    static bool HandlesCommand(int id);

    // Button handlers: `point` in picture pixels, (0, 0) at its top left.
    void OnLButtonUp(QPoint point);
    void OnRButtonUp(QPoint point);
    void OnMButtonUp(QPoint point);
    // One wheel notch over picture pixel `point`: in (away from the user) as
    // a left release there, out as a right release.
    void OnMouseWheel(WheelNotch notch, QPoint point);
    // A navigation key (KeyClickFor): the release it stands for.
    void OnKeyDown(const KeyClick& click);

    // Commands.
    void OnViewRestart();
    void OnViewRefresh();
    // Runs the Options dialog on the view's six values; on OK takes them
    // back, writes the settings, resizes for a new size and renders when a
    // visible value changed and a picture exists.
    void OnViewOptions();
    // Back and Forward through the positions shown in this run, drawn with
    // the current colours and limit (also the mouse's side buttons).
    void OnViewBack();
    void OnViewForward();
    // Go To: the dialog on the view's spot; on OK its spot is shown as Load
    // Spot shows a file's (the colour steps recomputed, the picture drawn,
    // the position in the history, the settings not written).
    void OnViewGoTo();
    // Copy Position: the spot as a position text on the clipboard; without
    // a clipboard nothing happens. Enabled once a picture exists.
    void OnViewCopyPosition();

    // View > Coloring: takes `mode`, writes the "Coloring" setting and
    // renders when a picture exists.
    void OnViewColoring(ColoringMode mode);

    // View > Deep Zoom: switches between the exact mode and Deep Zoom and
    // writes the "Deep Zoom" setting. On, the view keeps its position (the
    // exact decimals of its doubles; a position Deep Zoom cannot hold, a NaN
    // or an infinity, becomes the full view); off, the deep position is
    // rounded to the nearest doubles (DeepPositionToDoubles). The new
    // position joins the mode's history, and the picture is drawn again
    // when one is shown.
    void OnViewDeepZoom();
    void OnUpdateViewDeepZoom(QAction* action);
    bool DeepZoom() const { return m_deepZoom; }
    // The position of Deep Zoom; the one shown while DeepZoom().
    const DeepPosition& Deep() const { return m_deep; }
    // The limit of deep pictures: the deep limit a deep position text or
    // Go To gave when it is beyond Max Iterations' range, else m_maxIter.
    std::int64_t DeepLimit() const { return m_deepMaxIter ? *m_deepMaxIter : m_maxIter; }
    // The spot of Deep Zoom: its position, DeepLimit and the colours.
    DeepSpot DeepSpotShown() const;
    // Goes to `spot` in Deep Zoom as Load Spot goes to a file's: the
    // colours, the limit (beyond 32767 held as the deep limit, Max
    // Iterations left as it is), the picture drawn and the position in the
    // history.
    void ShowDeepSpot(const DeepSpot& spot);

    // Command-state update of Save, Copy and Save Spot: enabled once a
    // picture exists.
    void OnUpdateNeedPicture(QAction* action);
    // Command-state update of Back and Forward: enabled when the history has
    // a position that way.
    void OnUpdateViewBack(QAction* action);
    void OnUpdateViewForward(QAction* action);

    // The positions shown in this run, in the exact mode and in Deep Zoom.
    const ViewHistory& History() const { return m_history; }
    const DeepHistory& DeepPositions() const { return m_deepHistory; }

    // The tool tip shown at the pointer, once until the next Start/Restart,
    // when a picture of the exact mode is deeper than doubles can draw.
    static const char* const kPrecisionHintText;
    const HintTip& PrecisionHint() const { return m_precisionHint; }

    // File commands: Save Spot and Load Spot (F7, F8), Save as BMP (Ctrl+S)
    // and Copy (Ctrl+C). A file error is shown in the system's words and
    // leaves the state and the picture as they were.
    void OnFileSaveSpot();
    void OnFileLoadSpot();
    void OnFileSaveBmp();
    void OnFileCopy();
    // Where the file commands get their paths; an empty chooser (the
    // default) runs Qt's file dialog.
    void SetFileChooser(FileChooser chooser);

    // The off-screen picture (Format_RGB32, m_size x m_size) and the object
    // that draws into it.
    QImage m_bitmap;
    MemDC m_memDC;

signals:
    // After every render: m_noPicture may have changed, so command states
    // are applied again.
    void commandStatesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // One entry per command the view owns. A command without a handler is
    // shown disabled; with a handler, `update` (when set) decides its
    // enabled state, otherwise it is always enabled.
    struct CommandEntry {
        int id;
        void (CSetscapeView::*handler)();
        void (CSetscapeView::*update)(QAction*);
    };
    static const CommandEntry kCommandMap[];
    static const CommandEntry* FindCommand(int id);

    // Renders after a move to a new position, which joins the history. A
    // picture already shown that the history lacks (the first one, drawn by
    // Refresh) joins it first, at `before`.
    void RenderMove(const ViewPosition& before);
    // The picture pixel under `pos` (view coordinates), or empty when `pos`
    // is not over the picture. At a ratio other than 1, `onDevice` (when
    // set) is the position in device pixels of the window the server gave.
    std::optional<QPoint> PicturePoint(QPointF pos, std::optional<QPointF> onDevice) const;
    // The server's device position of `event` (a `kind` event of one of
    // the X buttons firstButton..lastButton) in the view's window, if known.
    std::optional<QPointF> ServerPosition(DevicePointerEvent::Kind kind, const QInputEvent& event,
                                          std::uint32_t firstButton,
                                          std::uint32_t lastButton) const;
    // Off X, adds the position of a release or wheel event at the view's
    // window (`watched`) to the pointer log, in device pixels.
    void LogWindowPointer(const QObject* watched, const QSinglePointEvent& event);
    // The device pixel ratio the client area was last sized for; the view is
    // sized again when its window moves to a screen of another ratio.
    void FollowScreenRatio();
    // The client area and the picture at a device pixel ratio other than 1.
    void PaintScaled(QPainter& painter, const QPaintEvent& event);

    // Local monotonic milliseconds, the clock EventClock maps to event time.
    std::int64_t LocalMs() const { return m_localClock.elapsed(); }

    QElapsedTimer m_localClock;
    DevicePointerLog m_pointerLog;
    EventClock m_eventClock;
    ReleaseDropper m_releaseDrops;
    NotchDropper m_notchDrops;
    // Key presses made while a render ran, auto-repeats with them, are all
    // dropped as notches are.
    NotchDropper m_keyDrops;
    qreal m_sizedRatio = 1.0;
    bool m_followsScreen = false;
    WheelAccumulator m_wheel;
    ViewHistory m_history;
    FileChooser m_fileChooser;
    bool m_deepZoom = false;
    DeepPosition m_deep = FullDeepPosition();
    std::optional<std::int64_t> m_deepMaxIter;  // a limit beyond m_maxIter's range
    DeepHistory m_deepHistory;
    bool m_precisionHinted = false;  // the hint was shown since the last Start/Restart
    HintTip m_precisionHint;

    // The picture of the exact mode into m_bitmap; the frame it drew.
    FrameValues DrawExactPicture();
    // The picture of Deep Zoom into m_bitmap.
    void DrawDeepPicture();
    // Deep Zoom's move: before the first picture the full view, otherwise
    // `move` on the deep position; then as RenderMove.
    template <class Move> void DeepMoveThen(Move move);
    void DeepRenderMove(const DeepPosition& before);
    // The 40-byte spot of Deep Zoom's position: its nearest doubles
    // (DeepPositionToDoubles), the deep limit clamped to 32 bits.
    SpotRecord DeepSpotRecord() const;
    // A text spot's content: the position text of the mode in force, then
    // the coloring line.
    std::string TextSpotText() const;
    // Load Spot's last steps: a text spot's text (`path` names it in a
    // refusal) and a 40-byte record, each shown in the current mode.
    void LoadTextSpot(const QString& path, const std::string& text);
    void LoadSpotRecord(const SpotRecord& record);

    // After a render of `frame`: the precision hint, when it is due.
    void ShowPrecisionHint(const FrameValues& frame);
};
