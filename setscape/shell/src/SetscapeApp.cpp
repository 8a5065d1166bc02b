// SPDX-License-Identifier: GPL-3.0-or-later
#include "setscape/SetscapeApp.h"

#include "setscape/CommandIds.h"
#include "setscape/MainFrame.h"

#include "common/AboutDlg.h"

// Sets the application's identity, opens the main window and answers the About command.
// InitInstance creates the frame, which passes commands that neither it nor its view handles to
// OnCmdMsg here.
CSetscapeApp::CSetscapeApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Setscape"));
    setOrganizationName(QStringLiteral("Quillmoor"));
    setApplicationVersion(QStringLiteral("1.5"));
    setDesktopFileName(QStringLiteral("setscape"));
}

CSetscapeApp::~CSetscapeApp() = default;

bool CSetscapeApp::InitInstance()
{
    m_pMainWnd = std::make_unique<CMainFrame>();
    m_pMainWnd->show();
    return true;
}

bool CSetscapeApp::OnCmdMsg(int id)
{
    if (id != ID_APP_ABOUT)
        return false;
    OnAppAbout();
    return true;
}

void CSetscapeApp::OnAppAbout()
{
    // Null when none of the program's windows is active; the dialog then shows the application's
    // icon.
    QWidget* owner = activeWindow();
    CAboutDlg aboutDlg(SetscapeAboutValues(owner ? owner->windowIcon() : windowIcon()));
    aboutDlg.DoModal();
}
