// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CColorPopup: the popup window a CColorPicker drops down, a 4 x 4 grid of
// POPUP_COLORS and a custom entry "Other ..." that opens a colour dialog. It
// is a Qt::Popup with its picker's window as transient parent (on Wayland an
// xdg_popup), so Qt holds the pointer and keys while it is shown; it leaves
// Qt's popup handling while the colour dialog runs, reports to its owner
// picker and deletes itself (deleteLater) once its window is gone.

#include "engine/Colorref.h"
#include "picker/PickerMessages.h"
#include "picker/PopupGeometry.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class CColorPicker;

class CColorPopup : public QWidget {
    Q_OBJECT

public:
    // anchor: the picker's left and bottom edge in Qt's global coordinates
    // (on Wayland only meaningful relative to the picker's window, which is
    // how Qt places the popup there). On return the window is visible, laid
    // out and placed, and Qt's popup handling holds the pointer. The popup is a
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

    // Whether the program places its own windows (not so on Wayland, where
    // the compositor keeps a popup on the screen).
    static bool ClientPlacesWindows();

    // A press outside the popup cancels it (the Wayland rule) instead of only
    // a release outside. Unset: chosen by the platform; tests set it.
    static inline std::optional<bool> s_pressOutsideCancels;

signals:
    // Every message sent to the owner, just before it is sent.
    void messageSent(int message, COLORREF wParam);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool Create(QPoint anchor, COLORREF initialColor, CColorPicker* owner);
    void PlaceWindow();
    void SetHotIndex(int target);
    void Finish(int message);
    void DestroyWindow();
    void Send(int message, COLORREF wParam);
    bool PressOutsideCancels() const;
    QWidget* LeavePopupMode();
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
    bool m_destroyed = false;
};
