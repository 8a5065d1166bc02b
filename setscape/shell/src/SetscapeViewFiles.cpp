// SPDX-License-Identifier: GPL-3.0-or-later
// The view's file commands: spots, BMP and PNG export and the clipboard.
#include "setscape/SetscapeView.h"

#include "engine/PositionText.h"
#include "engine/SpotRecord.h"
#include "output/FileError.h"
#include "output/QtPicture.h"
#include "output/SpotFile.h"

#include <QMessageBox>

#include <algorithm>
#include <optional>
#include <string>

namespace {

const QString kCaption = QStringLiteral("Setscape");

// The spots' dialog: the 40-byte spots first and by default; text spots,
// an addition, after the original filters.
FileDialogRequest SpotDialog(bool save)
{
    return {save,
            QStringLiteral("spt"),
            {QStringLiteral("Spots (*.spt)"), QStringLiteral("All Files (*)"),
             QStringLiteral("Text Spots (*.spx)")},
            {QStringLiteral("spt"), QString(), QStringLiteral("spx")}};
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

// A spot file that cannot be shown.
void ReportSpotRefused(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, kCaption, text, QMessageBox::Ok, owner);
    box.exec();
}

// A 40-byte spot that Deep Zoom cannot hold.
constexpr const char* kDeepRangeText =
    "The spot cannot be shown in Deep Zoom: its center and half-width must be finite, the "
    "half-width above 0.";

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
    const std::filesystem::path file = PathFromQString(path);
    try {
        if (IsTextSpotPath(file))
            WriteTextSpotFile(file, TextSpotText());
        else
            WriteSpotFile(file, m_deepZoom ? DeepSpotRecord() : SpotRecordFrom(*this));
    } catch (const FileError& error) {
        ReportFileError(this, error);
    }
}

std::string CSetscapeView::TextSpotText() const
{
    const std::string text = m_deepZoom ? FormatDeepPositionText(DeepSpotShown())
                                        : FormatPositionText(SpotRecordFrom(*this));
    return text + kPositionColoringKey + "=" + std::string(ColoringName(m_coloring)) + "\n";
}

SpotRecord CSetscapeView::DeepSpotRecord() const
{
    const DoubleView d = DeepPositionToDoubles(m_deep);
    SpotRecord r = SpotRecordFrom(*this);
    r.scale = d.scale;
    r.centerX = d.centerX;
    r.centerY = d.centerY;
    r.maxIter = (std::int32_t)std::clamp<std::int64_t>(DeepLimit(), INT32_MIN, INT32_MAX);
    return r;
}

void CSetscapeView::LoadTextSpot(const QString& path, const std::string& text)
{
    // The text's colouring draws its picture, as its colours do; the
    // stored "Coloring" stays.
    const std::optional<ColoringMode> coloring = ParsePositionColoring(text);
    std::string error;
    if (m_deepZoom) {
        const DeepTextResult read = ParseDeepPositionText(text, m_halfSize);
        if (read.spot) {
            m_coloring = coloring.value_or(m_coloring);
            ShowDeepSpot(*read.spot);
            return;
        }
        error = read.error;
    } else {
        const PositionTextResult read = ParsePositionText(text);
        if (read.record) {
            m_coloring = coloring.value_or(m_coloring);
            const ViewPosition before = PositionOf(*this);
            ApplySpotRecord(*this, *read.record);
            RenderMove(before);
            return;
        }
        error = read.error;
    }
    ReportSpotRefused(this, path + QStringLiteral(": ") + QString::fromStdString(error));
}

void CSetscapeView::LoadSpotRecord(const SpotRecord& record)
{
    if (m_deepZoom) {
        const std::optional<DeepPosition> position =
            DeepPositionFromDoubles(record.scale, record.centerX, record.centerY, m_halfSize);
        if (!position) {
            ReportSpotRefused(this, QString::fromLatin1(kDeepRangeText));
            return;
        }
        ShowDeepSpot(DeepSpot{*position, record.maxIter, record.inColor, record.outColor});
        return;
    }
    // The six values, then the colour steps; the picture is drawn even when
    // none existed yet, and its position joins the history.
    const ViewPosition before = PositionOf(*this);
    ApplySpotRecord(*this, record);
    RenderMove(before);
}

void CSetscapeView::OnFileLoadSpot()
{
    const QString path = ChoosePath(m_fileChooser, this, SpotDialog(false));
    if (path.isEmpty())
        return;
    const std::filesystem::path file = PathFromQString(path);
    std::optional<SpotRecord> record;
    std::optional<std::string> text;
    try {
        if (IsTextSpotPath(file))
            text = ReadTextSpotFile(file);
        else
            record = ReadSpotFile(file);
    } catch (const FileError& error) {
        ReportFileError(this, error);
        return;
    }
    if (IsTextSpotPath(file)) {
        if (text)
            LoadTextSpot(path, *text);
        else
            ReportSpotRefused(this, path + QStringLiteral(": longer than 1 MiB, too long for a "
                                                          "position text"));
        return;
    }
    if (!record) {
        ReportSpotRefused(this, QString::fromLatin1(kInvalidSpotFileText));
        return;
    }
    LoadSpotRecord(*record);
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
