#pragma once
// The font of dialog templates and its base units for dialog-unit conversion.

#include "common/DialogUnits.h"

#include <QFont>

// The templates' "MS Sans Serif" at 8 points, with a sans-serif fallback
// where that family is not installed.
QFont DialogTemplateFont();

// Base units of a dialog font: the average width of the 52 Latin letters,
// rounded to the nearest pixel, and the font's line height.
DialogBaseUnits DialogBaseUnitsOf(const QFont& font);
