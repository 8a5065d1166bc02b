// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Qt side of picture output: paths from QString, a QImage as the source
// of Save, error text for message boxes, and the picture on the clipboard.

#include "output/FileError.h"
#include "output/SavePicture.h"

#include <QImage>
#include <QString>

#include <filesystem>

// The file-system name of a path typed or chosen in a dialog.
std::filesystem::path PathFromQString(const QString& path);

// The text to show for a file error: the path and the system's words.
QString FileErrorText(const FileError& error);

// A view of a 32-bit image's pixels (Format_RGB32, ARGB32 or
// ARGB32_Premultiplied); empty for any other format or a null image.
PictureView PictureViewOf(const QImage& image);

// SavePictureAsBmp on an image of any format (converted to RGB32 first).
// Throws FileError when the file cannot be written.
bool SavePictureAsBmp(const QImage& picture, int x, int y, int cx, int cy, const QString& path,
                      bool force24);

// Save as the path's suffix asks: PNG for ".png" in any case, with the
// dots per metre a copy of the cx x cy picture to the clipboard carries at
// dotsPerInchX and Y; BMP for any other name, by SavePictureAsBmp with
// force24. The same results and FileError as those.
bool SavePicture(const QImage& picture, int x, int y, int cx, int cy, const QString& path,
                 bool force24, int dotsPerInchX, int dotsPerInchY);

// A copy of `shown` that carries the physical size of PhysicalSizeTenthsMm
// as the nearest whole dots per metre in each direction.
QImage MakeClipboardImage(const QImage& shown, int dotsPerInchX, int dotsPerInchY);

// Puts MakeClipboardImage(shown, ..) on the clipboard. Returns false and
// changes nothing when there is no clipboard or no image.
bool CopyImageToClipboard(const QImage& shown, int dotsPerInchX, int dotsPerInchY);
