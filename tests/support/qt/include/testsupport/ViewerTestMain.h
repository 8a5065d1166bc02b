// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The entry point of a viewer widget test (needs setscape_shell).

#include "setscape/SetscapeApp.h"

#include <QByteArray>
#include <QTest>

// Runs the QtTest object `Test` in the viewer's application at device pixel
// ratio 1 (the tests give positions in the view's coordinates as picture
// pixels), with a settings folder of its own (`folder`
// under $XDG_CONFIG_HOME): other test programs run at the same time in the
// shared test folder.
template <class Test> int RunViewerTest(int& argc, char** argv, const char* folder)
{
    qputenv("XDG_CONFIG_HOME", qgetenv("XDG_CONFIG_HOME") + "/" + folder);
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    CSetscapeApp app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
