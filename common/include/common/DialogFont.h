// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The font of dialog templates and its base units for dialog-unit conversion.

#include "common/DialogUnits.h"

#include <QFont>

// The templates' "MS Sans Serif" at 8 points, with a sans-serif fallback
// where that family is not installed.
QFont DialogTemplateFont();

// Base units of a dialog font at the DPI it is used at: the average width
// of the 52 Latin letters, rounded to the nearest pixel, and the font's
// height (ascent plus descent, rounded up as a line of text is laid out).
DialogBaseUnits DialogBaseUnitsOf(const QFont& font);
