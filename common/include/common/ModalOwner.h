#pragma once
// The owner of a dialog that runs modally without a parent widget.

class QDialog;

// Makes the active window (if any, and not the dialog itself) the transient
// parent of `dialog`, so the window manager keeps the dialog above it and
// centres it there. A dialog with a parent widget is left as it is.
void OwnByActiveWindow(QDialog& dialog);
