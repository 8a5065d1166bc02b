// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/LanscryApp.h"

#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

const AcceleratorEntry kAccelerators128[] = {
    {Qt::Key_F5, Qt::NoModifier, IDC_REFRESH},
};

}  // namespace

CLanscryApp::CLanscryApp() = default;

CLanscryApp::~CLanscryApp()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool CLanscryApp::InitInstance(ShareSource& source)
{
    m_hAccel = kAccelerators128;
    m_accelCount = int(std::size(kAccelerators128));
    qApp->installEventFilter(this);
    {
        CLanscryDlg dlg(source);
        dlg.SetMachineFinder(m_finder);
        dlg.SetCredentialSources(m_store, m_hasTicket);
        m_pMainWnd = &dlg;
        dlg.exec();
        m_pMainWnd = nullptr;
    }
    qApp->removeEventFilter(this);
    return false;
}

bool CLanscryApp::ProcessMessageFilter(QObject* receiver, QEvent* event)
{
    if (!m_hAccel || !m_pMainWnd || event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() != m_pMainWnd)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                           Qt::AltModifier | Qt::MetaModifier);
    for (int i = 0; i < m_accelCount; ++i) {
        const AcceleratorEntry& a = m_hAccel[i];
        if (key->key() == a.key && mods == a.modifiers) {
            if (a.command == IDC_REFRESH)
                m_pMainWnd->OnRefresh();
            return true;
        }
    }
    return false;
}

bool CLanscryApp::eventFilter(QObject* watched, QEvent* event)
{
    return ProcessMessageFilter(watched, event) || QObject::eventFilter(watched, event);
}
