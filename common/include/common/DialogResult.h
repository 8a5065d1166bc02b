// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Results of a modal dialog's DoModal.

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
