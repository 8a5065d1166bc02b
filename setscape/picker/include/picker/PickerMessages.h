// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colour picker's private messages: popup to picker (hover, accepted,
// cancelled) and picker to its parent (opened, closed, accepted, cancelled).
// The colour argument is a COLORREF; the parent's messages also carry the
// picker's control id.

inline constexpr int PICKMSG_HOVER = 1024 + 1001;      // 2025
inline constexpr int PICKMSG_OPENED = 1024 + 1002;     // 2026
inline constexpr int PICKMSG_CLOSED = 1024 + 1003;     // 2027
inline constexpr int PICKMSG_ACCEPTED = 1024 + 1004;   // 2028
inline constexpr int PICKMSG_CANCELLED = 1024 + 1005;  // 2029
