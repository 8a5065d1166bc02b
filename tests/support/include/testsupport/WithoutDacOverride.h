// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drops CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from the effective set while
// it lives, so that root meets file modes as any owner does.

#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class WithoutDacOverride {
public:
    WithoutDacOverride()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &header, m_saved) != 0)
            return;
        __user_cap_data_struct data[2];
        std::memcpy(data, m_saved, sizeof data);
        data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_ok = syscall(SYS_capset, &header, data) == 0;
    }
    ~WithoutDacOverride()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (m_ok)
            syscall(SYS_capset, &header, m_saved);
    }
    WithoutDacOverride(const WithoutDacOverride&) = delete;
    WithoutDacOverride& operator=(const WithoutDacOverride&) = delete;

    // True when the capabilities were dropped (and are restored at the end).
    bool ok() const { return m_ok; }

private:
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
};
