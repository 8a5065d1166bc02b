// SPDX-License-Identifier: GPL-3.0-or-later
#include "setscape/SetscapeView.h"

#include "engine/SettingsStore.h"
#include "options/OptionsDlg.h"
#include "options/OptionsRules.h"

void CSetscapeView::OnViewOptions()
{
    // No parent: the dialog is owned by the active window, the frame.
    COptionsDlg dlg;
    dlg.m_size = m_size;
    dlg.m_zoomRate = m_zoomRate;
    dlg.m_maxIter = m_maxIter;
    dlg.m_inColor = m_inColor;
    dlg.m_outColor = m_outColor;
    dlg.m_force24 = m_force24;
    if (dlg.DoModal() != IDOK)
        return;

    const options::OptionsValues values{dlg.m_size,    dlg.m_zoomRate, dlg.m_maxIter,
                                        dlg.m_inColor, dlg.m_outColor, dlg.m_force24};
    const options::OptionsEffect effect = options::DecideOptionsEffect(*this, values);
    // A new Max Iterations takes the place of a deep limit beyond its range.
    if (values.maxIter != m_maxIter)
        m_deepMaxIter.reset();
    options::ApplyOptionsValues(*this, values);
    // "Window Size" is stored before the frame takes its new size.
    WriteSettings(*this);
    if (effect.sizeChanged)
        RecreatePicture();
    UpdateColorSteps();
    if (effect.mustRedraw && !m_noPicture)
        RenderPicture();
}
