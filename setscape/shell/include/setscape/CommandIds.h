// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command identifiers of the viewer's menu and accelerators.

inline constexpr int ID_VIEW_RESTART = 32771;
inline constexpr int ID_VIEW_OPTIONS = 32772;
inline constexpr int ID_VIEW_REFRESH = 32773;
inline constexpr int ID_FILE_SAVESPOT = 32774;
inline constexpr int ID_FILE_LOADSPOT = 32775;
inline constexpr int ID_FILE_SAVEBMP = 32776;
inline constexpr int ID_FILE_COPY = 32777;
inline constexpr int ID_VIEW_BACK = 32778;
inline constexpr int ID_VIEW_FORWARD = 32779;
inline constexpr int ID_VIEW_GOTO = 32780;
inline constexpr int ID_VIEW_COPYPOSITION = 32781;
// View > Deep Zoom, after the Coloring submenu's commands.
inline constexpr int ID_VIEW_DEEPZOOM = 32800;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
// View > Coloring: one command per mode, in the order of kColorings.
inline constexpr int ID_VIEW_COLORING_FIRST = 32782;
