// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The per-user settings store ($XDG_CONFIG_HOME/Quillmoor/Setscape.conf),
// six 32-bit values at the top level. When that file, or another that
// QSettings reads with it (Quillmoor.conf, the system's copies), is there
// but not a regular file (a pipe, a socket, a device, a folder), nothing
// is read or written: reads give the defaults and writes are left out. A
// lock file beside it that is not a regular file leaves the write out.

#include "engine/RenderState.h"
#include "engine/SettingsRules.h"

#include <cstdint>

// Reads one value as its 32-bit pattern, or its default when it is missing or
// unreadable.
std::uint32_t ReadSettingPattern(SettingId id);

// Loads the six settings into the state in their order, clamps m_size, sets
// m_halfSize and recomputes the colour steps; then m_coloring from the
// "Coloring" key (ReadColoringSetting).
void LoadSettings(RenderState& state);

// "Coloring", a key beside the six: the name of a colouring mode
// (ColoringName). Missing, unreadable or unknown gives Linear.
ColoringMode ReadColoringSetting();
// Writes "Coloring" alone, under the same rules as WriteSettings (left out
// when the store may not be used or its lock is held); failures are ignored.
void WriteColoringSetting(ColoringMode mode);

// "Deep Zoom", a key beside the six: 1 when View > Deep Zoom is on, 0 when
// off, stored as the six are. Missing or unreadable gives off; any other
// number counts as on.
bool ReadDeepZoomSetting();
// Writes "Deep Zoom" alone, under the rules of WriteColoringSetting.
void WriteDeepZoomSetting(bool on);

// "Window Size" as the frame reads it: default 400, clamped to 128..1024.
std::int32_t ReadWindowSize();

// Writes the six values from the state, in their order. Failures are ignored.
// When the lock beside the store's file is held by a live owner (after a wait
// of a second) the write is left out; a lock that cannot be read or whose
// owner is a dead process of this host is removed first.
void WriteSettings(const RenderState& state);
