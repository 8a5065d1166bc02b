// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/RecentMachines.h"

#include "shares/MachineName.h"

#include <algorithm>

bool ListedSuccessfully(std::size_t records)
{
    return records > 0;
}

void RecentMachines::Add(std::u16string_view typed)
{
    std::u16string host = MachineHost(typed);
    if (host.empty())
        return;
    const std::u16string key = MachineKey(host);
    m_items.erase(
        std::remove_if(m_items.begin(), m_items.end(),
                       [&](const std::u16string& item) { return MachineKey(item) == key; }),
        m_items.end());
    m_items.insert(m_items.begin(), std::move(host));
    if (m_items.size() > kMax)
        m_items.resize(kMax);
}
