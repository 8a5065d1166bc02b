// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer's file dialogs: Qt's own dialog, never the desktop's, so that
// the default suffix and the question before replacing a file behave the
// same on every desktop. The view reaches them through a FileChooser, which
// tests replace to drive the commands without a modal dialog.

#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

struct FileDialogRequest {
    // A save dialog asks before an existing file is replaced; an open dialog
    // takes any name, existing or not (opening a missing one fails later).
    bool save = false;
    // Added to a name given without a suffix, without the dot: "spt".
    QString defaultSuffix;
    // Filters in the order offered, the first selected: "Spots (*.spt)".
    QStringList nameFilters;
    // The default suffix while the filter of the same index is selected;
    // a missing or empty entry stands for defaultSuffix.
    QStringList filterSuffixes;
};

// The default suffix of `request` while `filter` is the selected filter.
QString SuffixForFilter(const FileDialogRequest& request, const QString& filter);

// Runs a dialog owned by `owner`; the full path chosen, or an empty string
// when the dialog was cancelled.
using FileChooser = std::function<QString(QWidget* owner, const FileDialogRequest& request)>;

// Sets up `dialog` for `request`: Qt's own dialog, no initial file name;
// choosing a filter sets its default suffix.
void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

// The FileChooser of the running program: a modal QFileDialog.
QString RunFileDialog(QWidget* owner, const FileDialogRequest& request);
