// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The owner of a dialog that runs modally without a parent widget.

#include <Qt>

class QDialog;

// The window flags of the programs' modal dialogs (Options, About): a
// dialog with a title, a window menu and a close button, and no minimise or
// maximise button, so that a window manager honouring the hints offers
// neither. A modal dialog is minimised and restored with its owner only.
inline constexpr Qt::WindowFlags kModalDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint;

// Makes the active window the transient parent of `dialog`, so the window
// manager keeps the dialog above it, centres it there, and minimises and
// restores the two together. With no active window (or the dialog itself
// active) the first shown main window of the program is the owner, as the
// platform's modal dialogs take the application's main window. A dialog
// with a parent widget is left as it is.
void OwnByActiveWindow(QDialog& dialog);
