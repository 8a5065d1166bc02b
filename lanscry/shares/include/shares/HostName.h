// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// This machine's host name, as gethostname() gives it.

#include <string>

// False when there is none (the call failed or the name is empty).
bool SystemHostName(std::string& name);
