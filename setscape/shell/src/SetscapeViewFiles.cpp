// SPDX-License-Identifier: GPL-3.0-or-later
// The view's file commands: spots, BMP and PNG export and the clipboard.
#include "setscape/SetscapeView.h"

#include "engine/SpotRecord.h"
#include "output/FileError.h"
#include "output/QtPicture.h"
#include "output/SpotFile.h"

#include <QMessageBox>

#include <optional>

namespace {

const QString kCaption = QStringLiteral("Setscape");

FileDialogRequest SpotDialog(bool save)
{
    return {save,
            QStringLiteral("spt"),
            {QStringLiteral("Spots (*.spt)"), QStringLiteral("All Files (*)")},
            {}};
}

// The picture's dialog: BMP first and by default; PNG, an addition, after it.
FileDialogRequest PictureDialog()
{
    return {true,
            QStringLiteral("bmp"),
            {QStringLiteral("Bitmap files (*.bmp)"), QStringLiteral("PNG Files (*.png)"),
             QStringLiteral("All Files (*)")},
            {QStringLiteral("bmp"), QStringLiteral("png"), QString()}};
}

// The path chosen in the dialog of `request`; empty when cancelled.
QString ChoosePath(const FileChooser& chooser, QWidget* owner, const FileDialogRequest& request)
{
    return chooser ? chooser(owner, request) : RunFileDialog(owner, request);
}

// A file error in the system's words, as the report of a failed command.
void ReportFileError(QWidget* owner, const FileError& error)
{
    QMessageBox box(QMessageBox::Warning, kCaption, FileErrorText(error), QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

void CSetscapeView::SetFileChooser(FileChooser chooser)
{
    m_fileChooser = std::move(chooser);
}

void CSetscapeView::OnFileSaveSpot()
{
    const QString path = ChoosePath(m_fileChooser, this, SpotDialog(true));
    if (path.isEmpty())
        return;
    try {
        WriteSpotFile(PathFromQString(path), SpotRecordFrom(*this));
    } catch (const FileError& error) {
        ReportFileError(this, error);
    }
}

void CSetscapeView::OnFileLoadSpot()
{
    const QString path = ChoosePath(m_fileChooser, this, SpotDialog(false));
    if (path.isEmpty())
        return;
    std::optional<SpotRecord> record;
    try {
        record = ReadSpotFile(PathFromQString(path));
    } catch (const FileError& error) {
        ReportFileError(this, error);
        return;
    }
    if (!record) {
        QMessageBox box(QMessageBox::Critical, kCaption, QString::fromLatin1(kInvalidSpotFileText),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // The six values, then the colour steps; the picture is drawn even when
    // none existed yet, and its position joins the history.
    const ViewPosition before = PositionOf(*this);
    ApplySpotRecord(*this, *record);
    RenderMove(before);
}

void CSetscapeView::OnFileSaveBmp()
{
    const QString path = ChoosePath(m_fileChooser, this, PictureDialog());
    if (path.isEmpty())
        return;
    // The off-screen picture's m_size square at (0, 0), not the window; its
    // name's suffix chooses PNG or BMP. A picture that cannot be converted
    // writes nothing and says nothing. A PNG carries the dots per metre of
    // Copy.
    try {
        SavePicture(m_bitmap, 0, 0, m_size, m_size, path, m_force24 != 0, logicalDpiX(),
                    logicalDpiY());
    } catch (const FileError& error) {
        ReportFileError(this, error);
    }
}

void CSetscapeView::OnFileCopy()
{
    // The client area as the view draws it, with its physical size from the
    // view's dots per inch. Without a clipboard nothing changes. At a device
    // pixel ratio other than 1 the picture is drawn unscaled: it is the
    // off-screen picture itself.
    const QImage shown =
        devicePixelRatioF() == 1.0 ? grab(PictureRect()).toImage() : m_bitmap.copy();
    CopyImageToClipboard(shown, logicalDpiX(), logicalDpiY());
}
