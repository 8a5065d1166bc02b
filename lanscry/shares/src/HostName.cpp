// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/HostName.h"

#include <climits>
#include <unistd.h>

bool SystemHostName(std::string& name)
{
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return false;
    name = host;
    return !name.empty();
}
