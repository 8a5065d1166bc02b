// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CSetscapeApp: the viewer's application object. It names the settings'
// company, creates and shows the main frame, and handles About.

#include <QApplication>

#include <memory>

class CMainFrame;

class CSetscapeApp : public QApplication {
    Q_OBJECT
public:
    CSetscapeApp(int& argc, char** argv);
    ~CSetscapeApp() override;

    // Creates the main frame and shows it; false when it cannot be created.
    bool InitInstance();

    // Handles the application's commands (About); false for any other.
    bool OnCmdMsg(int id);
    // Runs the About box modally.
    void OnAppAbout();

    CMainFrame* MainFrame() const { return m_pMainWnd.get(); }

private:
    std::unique_ptr<CMainFrame> m_pMainWnd;
};
