// SPDX-License-Identifier: GPL-3.0-or-later
// The view's Deep Zoom: the mode's switch, its spots and its picture.
#include "setscape/SetscapeView.h"

#include "engine/DeepPicture.h"
#include "engine/SettingsStore.h"

#include <QAction>
#include <QMessageBox>

void CSetscapeView::OnViewDeepZoom()
{
    m_deepZoom = !m_deepZoom;
    WriteDeepZoomSetting(m_deepZoom);
    if (m_deepZoom) {
        m_deep = DeepPositionFromDoubles(m_scale, m_centerX, m_centerY, m_halfSize)
                     .value_or(FullDeepPosition());
        if (!m_noPicture)
            m_deepHistory.Visit(m_deep);
    } else {
        const DoubleView d = DeepPositionToDoubles(m_deep);
        ApplyPosition(*this, ViewPosition{d.scale, d.centerX, d.centerY});
        if (!m_noPicture)
            m_history.Visit(PositionOf(*this));
    }
    if (!m_noPicture)
        RenderPicture();
    emit commandStatesChanged();
}

void CSetscapeView::OnUpdateViewDeepZoom(QAction* action)
{
    action->setCheckable(true);
    action->setChecked(m_deepZoom);
    action->setEnabled(true);
}

DeepSpot CSetscapeView::DeepSpotShown() const
{
    return DeepSpot{m_deep, DeepLimit(), m_inColor, m_outColor};
}

void CSetscapeView::ShowDeepSpot(const DeepSpot& spot)
{
    const DeepPosition before = m_deep;
    m_deep = spot.view;
    m_inColor = spot.inColor;
    m_outColor = spot.outColor;
    // Max Iterations keeps what Options could give it; a larger limit is
    // the deep limit.
    if (spot.maxIter >= INT32_MIN && spot.maxIter <= kOptionsMaxIterations) {
        m_maxIter = (std::int32_t)spot.maxIter;
        m_deepMaxIter.reset();
    } else {
        m_deepMaxIter = spot.maxIter;
    }
    UpdateColorSteps();
    DeepRenderMove(before);
}

void CSetscapeView::DeepRenderMove(const DeepPosition& before)
{
    if (m_deepHistory.Empty() && !m_noPicture)
        m_deepHistory.Visit(before);
    m_deepHistory.Visit(m_deep);
    RenderPicture();
}

void CSetscapeView::DrawDeepPicture()
{
    const GridOutput out{reinterpret_cast<std::uint32_t*>(m_bitmap.bits()),
                         m_bitmap.bytesPerLine() / 4, PixelLayout::Argb32, 0, m_size};
    std::string error;
    if (!DrawDeepSpot(DeepSpotShown(), m_coloring, m_size, out, &error)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Setscape"),
                        QString::fromStdString(error), QMessageBox::Ok, this);
        box.exec();
    }
}
