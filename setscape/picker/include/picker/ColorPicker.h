// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CColorPicker: a push button whose face shows a colour swatch and a
// drop-down arrow. A click opens a CColorPopup below it; when the popup ends
// the picker stores the result and notifies its parent widget.

#include "engine/Colorref.h"
#include "picker/PickerMessages.h"

#include <QAbstractButton>

class CColorPicker : public QAbstractButton {
    Q_OBJECT

public:
    explicit CColorPicker(QWidget* parent = nullptr);
    ~CColorPicker() override;

    // The colour shown and reported (0x00BBGGRR, all 32 bits kept). Writing it
    // sends nothing and repaints nothing: call update() after a write.
    COLORREF m_color = 0;

    // The control id carried by every notification (0 unless set).
    void SetDlgCtrlID(int id) { m_ctrlId = id; }
    int GetDlgCtrlID() const { return m_ctrlId; }

    // A double-click press is being shown on some picker: the next left
    // release on a picker acts as a click. One flag for the whole process.
    static inline bool s_dblClkPending = false;

    // Messages from the popup: PICKMSG_ACCEPTED and PICKMSG_CANCELLED with the
    // colour; every other message (PICKMSG_HOVER) has no effect.
    void OnPopupMessage(int message, COLORREF wParam);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Sent to the parent only (nothing when the picker has no parent widget),
    // in this order for one use: PICKMSG_OPENED, then PICKMSG_CLOSED followed
    // at once by PICKMSG_ACCEPTED or PICKMSG_CANCELLED. `notify` carries every
    // one of them; the named signals follow it with the same values.
    void notify(int message, COLORREF color, int controlId);
    void opened(COLORREF color, int controlId);
    void closed(COLORREF color, int controlId);
    void accepted(COLORREF color, int controlId);
    void cancelled(COLORREF color, int controlId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnClicked();
    int OnPopupAccepted(COLORREF wParam);
    int OnPopupCancelled(COLORREF wParam);
    void Notify(int message, COLORREF color);
    // Tells an assistive technology that the colour (its description) may
    // have changed.
    void NotifyColorChanged();

    int m_ctrlId = 0;
};
