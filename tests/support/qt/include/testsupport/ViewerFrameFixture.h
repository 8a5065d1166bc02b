// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer's main frame opened for a test (needs setscape_shell): shown
// and exposed, every file dialog answered with `m_answer` without showing
// one, the test's files in a temporary folder of its own.

#include "setscape/MainFrame.h"
#include "setscape/SetscapeView.h"
#include "testsupport/ViewerFrame.h"

#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class ViewerFrameFixture {
protected:
    QTemporaryDir m_dir;
    QString m_answer;  // the path the next file dialog returns; empty: cancelled

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Null when the frame was never exposed.
    std::unique_ptr<CMainFrame> OpenFrame()
    {
        auto frame = std::make_unique<CMainFrame>();
        frame->m_wndView.SetFileChooser(
            [this](QWidget*, const FileDialogRequest&) { return m_answer; });
        return view_test::ShowFrame(std::move(frame));
    }
};
