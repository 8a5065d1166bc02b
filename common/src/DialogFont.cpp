// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/DialogFont.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>

QFont DialogTemplateFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

DialogBaseUnits DialogBaseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The height a line of this font takes when laid out: the exact ascent
    // plus descent, rounded up. QFontMetrics::height() rounds the two apart
    // and can come out a pixel short (15 for 15.1 at 13 pixels), which
    // clips the text of an 8-unit label by that pixel.
    const int height = (int)std::ceil(QFontMetricsF(font).height() - 1.0 / 64);
    // The width of 52 letters over 52, rounded half up.
    return {(letters / 26 + 1) / 2, std::max(height, metrics.height())};
}
