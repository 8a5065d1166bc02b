// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/QtPicture.h"

#include "output/ClipboardSize.h"
#include "output/PngFile.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

std::filesystem::path PathFromQString(const QString& path)
{
    // encodeName gives the byte form that Qt itself uses for file names, so this path reaches the
    // same file a QFile would open.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString FileErrorText(const FileError& error)
{
    return QString::fromLocal8Bit(error.what());
}

// The view borrows the image's pixels without copying them, so the image must outlive the view and
// stay unmodified while it is in use.
PictureView PictureViewOf(const QImage& image)
{
    // These formats all store a pixel as one 32-bit word with red, green and blue in the same
    // places, so the buffer can be read as it is. Premultiplied colours are passed on as stored.
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: break;
    default: return {};
    }
    if (image.isNull())
        return {};
    // The view counts its stride in pixels, Qt in bytes: a line of 400 bytes is a stride of 100.
    return {image.width(), image.height(),
            reinterpret_cast<const std::uint32_t*>(image.constBits()),
            (std::ptrdiff_t)(image.bytesPerLine() / 4)};
}

bool SavePictureAsBmp(const QImage& picture, int x, int y, int cx, int cy, const QString& path,
                      bool force24)
{
    // An RGB32 picture is only shared here, not copied. The local must live until the save
    // returns, because the view points into it.
    const QImage rgb = picture.format() == QImage::Format_RGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    return SavePictureAsBmp(PictureViewOf(rgb), {x, y, cx, cy}, PathFromQString(path), force24);
}

bool SavePicture(const QImage& picture, int x, int y, int cx, int cy, const QString& path,
                 bool force24, int dotsPerInchX, int dotsPerInchY)
{
    const std::filesystem::path file = PathFromQString(path);
    // The extension alone picks the format. The BMP branch drops the resolution, the PNG branch
    // drops force24.
    if (!IsPngPath(file.native()))
        return SavePictureAsBmp(picture, x, y, cx, cy, path, force24);
    const QImage rgb = picture.format() == QImage::Format_RGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    return SavePictureAsPng(PictureViewOf(rgb), {x, y, cx, cy}, file,
                            DotsPerMeterFor(cx, PhysicalSizeTenthsMm(cx, dotsPerInchX)),
                            DotsPerMeterFor(cy, PhysicalSizeTenthsMm(cy, dotsPerInchY)));
}

QImage MakeClipboardImage(const QImage& shown, int dotsPerInchX, int dotsPerInchY)
{
    // The copy shares its pixels with the caller's image until a setter below detaches it, so the
    // caller's resolution stays as it was.
    QImage image = shown;
    const std::int32_t w = PhysicalSizeTenthsMm(image.width(), dotsPerInchX);
    const std::int32_t h = PhysicalSizeTenthsMm(image.height(), dotsPerInchY);
    // Each axis is set on its own; one without a positive physical size keeps the resolution it
    // came with.
    if (w > 0)
        image.setDotsPerMeterX(DotsPerMeterFor(image.width(), w));
    if (h > 0)
        image.setDotsPerMeterY(DotsPerMeterFor(image.height(), h));
    return image;
}

bool CopyImageToClipboard(const QImage& shown, int dotsPerInchX, int dotsPerInchY)
{
    // QGuiApplication has to exist before its clipboard can be asked for.
    if (qGuiApp == nullptr || shown.isNull())
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    clipboard->setImage(MakeClipboardImage(shown, dotsPerInchX, dotsPerInchY));
    return true;
}
