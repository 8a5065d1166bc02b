// SPDX-License-Identifier: GPL-3.0-or-later
// The view's position commands: Go To and Copy Position.
#include "setscape/SetscapeView.h"

#include "engine/PositionText.h"
#include "engine/SpotRecord.h"
#include "setscape/GoToDlg.h"

#include <QClipboard>
#include <QGuiApplication>

void CSetscapeView::OnViewGoTo()
{
    // No parent: the dialog is owned by the active window, the frame.
    CGoToDlg dlg;
    if (m_deepZoom) {
        if (const std::optional<DeepSpot> spot = dlg.DoModalDeep(DeepSpotShown(), m_halfSize))
            ShowDeepSpot(*spot);
        return;
    }
    const std::optional<SpotRecord> record = dlg.DoModal(SpotRecordFrom(*this));
    if (!record)
        return;
    // As Load Spot: the six values, then the colour steps; the picture is
    // drawn even when none existed yet, and the settings are not written.
    const ViewPosition before = PositionOf(*this);
    ApplySpotRecord(*this, *record);
    RenderMove(before);
}

void CSetscapeView::OnViewCopyPosition()
{
    // Without a clipboard nothing changes.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    const std::string text = m_deepZoom ? FormatDeepPositionText(DeepSpotShown())
                                        : FormatPositionText(SpotRecordFrom(*this));
    clipboard->setText(QString::fromStdString(text));
}
