// SPDX-License-Identifier: GPL-3.0-or-later
#include "setscape/FileDialog.h"

#include <QFileDialog>

// Runs a file dialog whose default suffix follows the chosen name filter. RunFileDialog builds the
// dialog, has ConfigureFileDialog set it up, and returns the first selected path, or an empty
// string on cancel. SuffixForFilter pairs nameFilters with filterSuffixes by index and falls back
// to defaultSuffix when the filter is unknown or its suffix is missing or empty.
QString SuffixForFilter(const FileDialogRequest& request, const QString& filter)
{
    const qsizetype i = request.nameFilters.indexOf(filter);
    if (i < 0 || i >= request.filterSuffixes.size() || request.filterSuffixes[i].isEmpty())
        return request.defaultSuffix;
    return request.filterSuffixes[i];
}

void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.save);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.nameFilters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // Drops every earlier connection to this signal, so configuring the same dialog again does not
    // leave a handler with the old request.
    QObject::disconnect(&dialog, &QFileDialog::filterSelected, nullptr, nullptr);
    // The lambda holds its own copy of the request, so the caller's may go away first.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, request](const QString& filter) {
                         dialog.setDefaultSuffix(SuffixForFilter(request, filter));
                     });
}

QString RunFileDialog(QWidget* owner, const FileDialogRequest& request)
{
    QFileDialog dialog(owner);
    ConfigureFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}
