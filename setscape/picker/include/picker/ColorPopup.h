// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CColorPopup: the frameless window a CColorPicker drops down, a 4 x 4 grid of
// POPUP_COLORS and a custom entry "Other ..." that opens a colour dialog. It
// holds the mouse through an explicit grab (released while the colour dialog
// runs), reports to its owner picker and deletes itself (deleteLater) once its
// window is gone.

#include "engine/Colorref.h"
#include "picker/PickerMessages.h"
#include "picker/PopupGeometry.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

class CColorPicker;

class CColorPopup : public QWidget {
    Q_OBJECT

public:
    // anchor: screen point (the picker's left and bottom edge). On return the
    // window is visible, laid out, placed, and holds the mouse. The popup is a
    // child object of its owner.
    CColorPopup(QPoint anchor, COLORREF initialColor, CColorPicker* owner);
    ~CColorPopup() override;

    // Application activation changes (connected to the application's state).
    void OnActivateApp(bool active);

    int HotIndex() const { return m_hotIndex; }
    int ChosenIndex() const { return m_chosenIndex; }
    COLORREF CurrentColor() const { return m_currentColor; }
    const picker::PopupLayout& Layout() const { return m_layout; }
    bool IsColorDialogOpen() const { return m_colorDialogOpen; }

signals:
    // Every message sent to the owner, just before it is sent.
    void messageSent(int message, COLORREF wParam);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Create(QPoint anchor, COLORREF initialColor, CColorPicker* owner);
    void PlaceWindow();
    void SetHotIndex(int target);
    void Finish(int message);
    void DestroyWindow();
    void Send(int message, COLORREF wParam);
    void TakeCapture();
    void ReleaseCapture();
    void DrawEntry(class QPainter& painter, int index);
    QRect EntryRect(int index) const;

    QPointer<CColorPicker> m_owner;
    bool m_colorDialogOpen = false;
    int m_columns = 0;
    int m_rows = 0;
    int m_count = 16;
    int m_margin = 0;
    int m_hotIndex = NO_INDEX;
    int m_chosenIndex = NO_INDEX;
    QString m_customText;
    picker::PopupLayout m_layout;
    QFont m_font;
    COLORREF m_initialColor = 0;
    COLORREF m_currentColor = 0;
    bool m_wantCapture = false;
    bool m_destroyed = false;
};
