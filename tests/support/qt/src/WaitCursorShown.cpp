// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/WaitCursorShown.h"

#include <QCursor>
#include <QGuiApplication>

// Without an override cursor Qt returns null, which counts as not showing it.
bool WaitCursorShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}
