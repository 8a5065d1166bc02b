// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/ShareAddress.h"

#include "shares/MachineName.h"
#include "shares/ShareItem.h"

bool IsDiskShare(std::uint32_t shareType)
{
    return shareType == STYPE_DISKTREE || shareType == (STYPE_DISKTREE | STYPE_SPECIAL);
}

std::u16string ShareAddressHost(std::u16string_view machineText, std::u16string_view computerName)
{
    std::u16string host = MachineHost(machineText);
    if (host.empty())
        host = MachineHost(computerName);
    if (host.empty())
        host = u"localhost";
    return host;
}
