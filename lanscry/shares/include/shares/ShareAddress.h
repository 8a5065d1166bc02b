// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a share's address is made of, for opening it in a file manager.

#include <cstdint>
#include <string>
#include <string_view>

// Disk shares, plain (0) and special (0x80000000): a file manager opens
// those; print queues, devices, IPC and unknown codes it does not.
bool IsDiskShare(std::uint32_t shareType);

// The host of the address of a share listed for `machineText`: the host
// the text names (MachineHost), else the local computer's name, else
// "localhost".
std::u16string ShareAddressHost(std::u16string_view machineText, std::u16string_view computerName);
