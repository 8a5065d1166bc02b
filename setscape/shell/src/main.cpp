// SPDX-License-Identifier: GPL-3.0-or-later
#include "setscape/SetscapeApp.h"

int main(int argc, char* argv[])
{
    CSetscapeApp app(argc, argv);
    if (!app.InitInstance())
        return 1;
    return app.exec();
}
