// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Accessible interfaces of the colour picker and its popup: the picker is a
// drop-down button named after its label with its colour as value and
// description; the popup is a list of its 16 colour cells and "Other ...".

#include "engine/Colorref.h"

#include <QString>

class CColorPopup;

namespace picker {

// Installs the factory of both interfaces (once per process).
void InstallAccessibleFactory();

// "Red 86, green 52, blue 18" for the colour's low 24 bits.
QString SpokenColor(COLORREF color);

// The name of entry `index` of the popup (a colour index or CUSTOM_INDEX).
QString EntryName(int index);

// Tells an assistive technology that `index` of `popup` has the focus.
void NotifyEntryFocus(CColorPopup* popup, int index);

}  // namespace picker
