// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CMainFrame: the program's only top-level window. A fixed-size window with
// title, system menu, minimise box and menu bar, whose client area the view
// fills; it builds the menu and accelerators and routes every command to the
// view first.

#include "setscape/SetscapeView.h"

#include <QIcon>
#include <QMainWindow>

#include <map>

class QAction;

class QMenu;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Constructs the view (which loads the settings), loads the icons, builds
    // menu 128 and sizes the window from "Window Size".
    CMainFrame();
    ~CMainFrame() override;

    // The action of command `id` (menu item and accelerator), or null.
    QAction* Action(int id) const;

    // Offers command `id` to the view, then to the frame and the application.
    bool OnCmdMsg(int id);
    // Applies every command's enabled state: the view's update handlers for
    // its commands; other commands are enabled when someone handles them.
    void UpdateCommandStates();

    CSetscapeView m_wndView;

private:
    void PreCreateWindow();
    void OnCreate();
    void BuildMenu();
    // View > Coloring, after the View menu's items: radio items whose
    // commands go to the view like the others.
    void AddColoringMenu();
    // View > Deep Zoom, a check item after the Coloring submenu.
    void AddDeepZoomItem();
    QMenu* ViewMenu() const;

    QIcon m_hIcon;       // the program icon at 32 pixels and larger
    QIcon m_hSmallIcon;  // the program icon at 16 pixels
    std::map<int, QAction*> m_actions;
};
