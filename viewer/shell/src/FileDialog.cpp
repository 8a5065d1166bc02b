/*
 * Runs a modal Qt file picker set up from a request and returns the single chosen path.
 */
#include "setscape/FileDialog.h"

#include <QFileDialog>

void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The flag is negative: save = true clears it, so overwriting still prompts.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.save);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Accepts a name that does not exist yet, which saving a new file needs.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.nameFilters);
    dialog.setDefaultSuffix(request.defaultSuffix);
}

QString RunFileDialog(QWidget* owner, const FileDialogRequest& request)
{
    QFileDialog dialog(owner);
    ConfigureFileDialog(dialog, request);
    // Blocks until the dialog closes; cancelling yields a null QString.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}
