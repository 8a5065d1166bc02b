// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lanscry's dialog opened for a test (needs lanscry_ui) over a scripted
// share source whose computer is "fileserver", noting the wait cursor at
// each call; the dialog's controls by id; the checks that no share record and
// no buffer of the source outlives a test.

#include "testsupport/ScriptedShareSource.h"
#include "testsupport/WaitCursorShown.h"

#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/MachineEdit.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/ShareRow.h"
#include "lanscry/ShareRows.h"
#include "lanscry/SortHeader.h"
#include "shares/CompareShares.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <cstddef>
#include <memory>
#include <utility>

namespace lanscry_test {

inline ShareListCtrl* List(CLanscryDlg& dlg)
{
    return static_cast<ShareListCtrl*>(dlg.GetDlgItem(IDC_SHARE_LIST));
}
inline MachineEdit* Edit(CLanscryDlg& dlg)
{
    return static_cast<MachineEdit*>(dlg.GetDlgItem(IDC_MACHINE));
}
inline QPushButton* Refresh(CLanscryDlg& dlg)
{
    return static_cast<QPushButton*>(dlg.GetDlgItem(IDC_REFRESH));
}
inline QPushButton* Close(CLanscryDlg& dlg)
{
    return static_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL_BUTTON));
}

// Empty when the list's columns have their fixed widths: Users the width
// of its heading in the system font, Path and Comment 90 pixels, and all
// five filling the list beside its vertical scroll bar; else what differs.
inline QString FixedColumnWidthsProblem(ShareListCtrl* list)
{
    SortHeader* header = list->GetHeaderCtrl();
    const int users = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont))
                          .horizontalAdvance(QStringLiteral("Users"));
    const int scroll = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const int want[] = {-1, -1, users, 90, 90};
    int sum = 0;
    for (int c = 0; c < kShareColumnCount; ++c) {
        sum += header->sectionSize(c);
        if (want[c] >= 0 && header->sectionSize(c) != want[c])
            return QStringLiteral("column %1 is %2 wide, expected %3")
                .arg(c)
                .arg(header->sectionSize(c))
                .arg(want[c]);
    }
    if (sum != list->contentsRect().width() - scroll)
        return QStringLiteral("the columns take %1 pixels of %2")
            .arg(sum)
            .arg(list->contentsRect().width() - scroll);
    return {};
}

}  // namespace lanscry_test

class LanscryDlgFixture {
protected:
    std::unique_ptr<ScriptedShareSource> m_source;

    // What Show waits for: the dialog active, or only exposed.
    enum class Until { Active, Exposed };

    // A fresh source without servers, for a test's init(). Fails when a
    // share record outlived an earlier test.
    void NewSource()
    {
        m_source = std::make_unique<ScriptedShareSource>();
        m_source->hostName = "fileserver";
        m_source->waitCursorUp = WaitCursorShown;
        QCOMPARE(ShareRows::LiveRecords(), 0);
    }

    // For a test's cleanup(): every share record freed, every buffer the
    // source handed out released.
    void CheckNothingLeft()
    {
        QCOMPARE(ShareRows::LiveRecords(), 0);
        QCOMPARE(m_source->outstanding(), std::size_t(0));
    }

    // Shows `dlg`; a dialog that never gets there is only warned of, for
    // the test's own checks to fail on.
    static std::unique_ptr<CLanscryDlg> Show(std::unique_ptr<CLanscryDlg> dlg,
                                             Until until = Until::Active)
    {
        dlg->show();
        if (until == Until::Active) {
            if (!QTest::qWaitForWindowActive(dlg.get()))
                qWarning("dialog did not become active");
        } else if (!QTest::qWaitForWindowExposed(dlg.get())) {
            qWarning("dialog was not exposed");
        }
        return dlg;
    }

    // A dialog over `m_source`, shown.
    std::unique_ptr<CLanscryDlg> Shown(Until until = Until::Active)
    {
        return Show(std::make_unique<CLanscryDlg>(*m_source), until);
    }
};
