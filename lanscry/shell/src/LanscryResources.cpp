// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/LanscryResources.h"

#include <QGuiApplication>
#include <QScreen>

// Supplies the program's fixed texts and its pictures, the latter compiled in as Qt resources.
// Pictures are found by paths built from a numeric id or a size, and the loaders register the
// resources first, so a caller needs no set-up. Some are then adapted: greys become palette
// colours, a header arrow goes through the same mapping with a changed palette, and a strip is cut
// into icons with its mask colour made transparent.
static void InitResourcesOutsideNamespace()
{
    Q_INIT_RESOURCE(lanscry);
}

void InitLanscryResources()
{
    // The comma expression gives the static a value, so registration runs at the first call and
    // later calls merely test that it is done.
    static const bool done = (InitResourcesOutsideNamespace(), true);
    (void)done;
}

// An id without a case yields a null string. An ampersand in a menu text marks the letter that
// follows it as the mnemonic.
QString LoadString(int id)
{
    switch (id) {
    case IDS_ABOUTBOX: return QStringLiteral("&About Lanscry...");
    case IDS_SHARE_NAME: return QStringLiteral("Share Name");
    case IDS_SHARE_TYPE: return QStringLiteral("Share Type");
    case IDS_USERS: return QStringLiteral("Users");
    case IDS_PATH: return QStringLiteral("Path");
    case IDS_COMMENT: return QStringLiteral("Comment");
    case IDS_OPEN_SHARE: return QStringLiteral("&Open");
    case IDS_COPY_ADDRESS: return QStringLiteral("Copy A&ddress");
    case IDS_CONNECT_AS: return QStringLiteral("Co&nnect As...");
    case IDS_CONNECT_AS_HINT:
        return QStringLiteral(" To log on, choose Connect As... in the context menu.");
    case IDS_SEARCHING: return QStringLiteral("Searching the network...");
    case IDS_SORT_BY: return QStringLiteral("Sort &By");
    case IDS_SORT_BY_NAME: return QStringLiteral("Share &Name");
    case IDS_SORT_BY_TYPE: return QStringLiteral("Share &Type");
    case IDS_SORT_BY_USERS: return QStringLiteral("&Users");
    case IDS_SORT_BY_PATH: return QStringLiteral("&Path");
    case IDS_SORT_BY_COMMENT: return QStringLiteral("&Comment");
    default: return QString();
    }
}

// A picture that is missing or cannot be read comes back as a null image, without any other sign,
// so callers must test for it.
QImage LoadBitmapResource(int id)
{
    InitLanscryResources();
    return QImage(QStringLiteral(":/lanscry/bitmaps/%1.bmp").arg(id));
}

QPixmap LoadMap3DColors(int id, const QPalette& palette)
{
    QImage image = LoadBitmapResource(id);
    if (image.isNull())
        return QPixmap();
    const QRgb face = palette.color(QPalette::Active, QPalette::Button).rgb();
    const QRgb shadow = palette.color(QPalette::Active, QPalette::Dark).rgb();
    const QRgb light = palette.color(QPalette::Active, QPalette::Midlight).rgb();
    auto map = [&](QRgb c) -> QRgb {
        // Masking off the alpha byte lets opaque pixels match: 0xFFC0C0C0 becomes 0xC0C0C0 and
        // maps to the face colour. Other colours keep their value.
        switch (c & 0xFFFFFFu) {
        case 0xC0C0C0u: return face;
        case 0x808080u: return shadow;
        case 0xDFDFDFu: return light;
        default: return c;
        }
    };
    // With a colour table, changing the entries recolours the picture without touching its pixels.
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono) {
        QList<QRgb> table = image.colorTable();
        for (QRgb& c : table)
            c = map(c);
        image.setColorTable(table);
    } else {
        // Other formats become 32 bits per pixel first, since the loop reads each scan line as an
        // array of QRgb.
        image = image.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = map(line[x]);
        }
    }
    return QPixmap::fromImage(image);
}

QPixmap LoadHeaderArrow(int id, const QPalette& palette)
{
    // A header may be drawn as a gradient around the button face (Fusion's
    // is): an arrow in the face colour with white and shadow edges then
    // nearly vanishes, its white edge on a face as light as the header. On
    // the shadow colour the white edge shows, and the heading text's colour
    // shows on both the shadow colour and the header.
    QPalette arrow = palette;
    // Both new colours are read from the untouched palette, so the first change cannot leak into
    // the second. In the picture 0xC0C0C0 thus turns into the shadow colour and 0x808080 into the
    // heading text's colour.
    arrow.setColor(QPalette::Active, QPalette::Button,
                   palette.color(QPalette::Active, QPalette::Dark));
    arrow.setColor(QPalette::Active, QPalette::Dark,
                   palette.color(QPalette::Active, QPalette::ButtonText));
    return LoadMap3DColors(id, arrow);
}

std::vector<QIcon> LoadShareImages(int id)
{
    std::vector<QIcon> icons;
    // Converting a null image gives a null image, so one test afterwards is enough. The format has
    // an alpha channel, which the masking below needs.
    const QImage strip = LoadBitmapResource(id).convertToFormat(QImage::Format_ARGB32);
    if (strip.isNull())
        return icons;
    // Takes whole 16-pixel cells: a strip 40 wide gives cells at 0 and 16, and the remaining 8
    // columns are dropped.
    for (int i = 0; i * 16 + 16 <= strip.width(); ++i) {
        QImage cell = strip.copy(i * 16, 0, 16, 16);
        for (int y = 0; y < 16; ++y) {
            auto* line = reinterpret_cast<QRgb*>(cell.scanLine(y));
            // Alpha is forced to opaque for the comparison alone. A match is stored as 0, which is
            // fully transparent.
            for (int x = 0; x < 16; ++x)
                if ((line[x] | 0xFF000000u) == kStripMaskColor)
                    line[x] = 0;
        }
        icons.emplace_back(QPixmap::fromImage(cell));
    }
    return icons;
}

QPixmap LoadProgramIcon(int size)
{
    InitLanscryResources();
    // The 16-colour pictures serve screens of fewer than 8 bits per pixel.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the full-colour picture is chosen. Size 16 then loads
    // lanscry-16.png, and lanscry-16-4bit.png on a screen of low depth.
    const bool fewColours = screen && screen->depth() < 8;
    return QPixmap(QStringLiteral(":/lanscry/icons/lanscry-%1%2.png")
                       .arg(size)
                       .arg(fewColours ? QStringLiteral("-4bit") : QString()));
}

QIcon LoadProgramIcon()
{
    QIcon icon;
    icon.addPixmap(LoadProgramIcon(16));
    // Having both sizes lets QIcon choose the closer one instead of scaling a single picture.
    icon.addPixmap(LoadProgramIcon(32));
    return icon;
}
