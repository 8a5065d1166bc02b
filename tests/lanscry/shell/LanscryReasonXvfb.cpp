// SPDX-License-Identifier: GPL-3.0-or-later
// The reason line on a real X server: the dialog over libnetapi inside the
// smbd fixture "refused" (anonymous listing refused), shown under Xvfb with a
// window manager, and the line checked on a screenshot of the root window
// (ImageMagick's import) where the list says it is drawn. The screenshots
// stay in the working folder for a look. Runs under
// tests/support/smbd-fixture.sh refused tests/support/xvfb-session.sh.
#include "testsupport/LanscryScreen.h"

#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/ShareListCtrl.h"
#include "netapi/NetapiShareSource.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QtTest>

namespace {

using lanscry_screen::DarkPixels;

// A bound for a listing and its repaint, however loaded the machine.
constexpr int kListingMs = 30000;

// The root window, saved in the working folder as `name`.
QImage Screenshot(const QString& name)
{
    return lanscry_screen::Screenshot(QDir::current().filePath(name));
}

}  // namespace

class LanscryReasonXvfb : public QObject {
    Q_OBJECT

    // The note's rectangle on the screen, after the window has settled.
    static QRect NoteOnScreen(ShareListCtrl* list)
    {
        const QRect rect = list->NoteRect();
        return QRect(list->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }

private slots:
    void theReasonIsOnTheScreen()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            qEnvironmentVariable("LANSCRY_FIXTURE") != QLatin1String("refused"))
            QSKIP("needs tests/support/smbd-fixture.sh refused tests/support/xvfb-session.sh");
        NetapiShareSource source;
        CLanscryDlg dlg(source);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* list = static_cast<ShareListCtrl*>(dlg.GetDlgItem(IDC_SHARE_LIST));

        // The local computer is the fixture's server: it refuses the listing.
        QTRY_COMPARE_WITH_TIMEOUT(list->Note(),
                                  QStringLiteral("No shares: the machine refused to list its "
                                                 "shares (access denied). To log on, choose "
                                                 "Connect As... in the context menu."),
                                  kListingMs);
        QCOMPARE(list->GetItemCount(), 0);
        // The note is on the screen once the window manager has placed the
        // window and the X server has the repaint.
        QRect denied;
        QImage first;
        int ink = 0;
        QTRY_VERIFY_WITH_TIMEOUT((denied = NoteOnScreen(list),
                                  first = Screenshot(QStringLiteral("lanscry-reason-denied.png")),
                                  ink = DarkPixels(first, denied)) > 100,
                                 kListingMs);
        QVERIFY(!first.isNull());
        std::printf("[ measured ] note at %d,%d %dx%d on the screen: %d dark pixels\n", denied.x(),
                    denied.y(), denied.width(), denied.height(), ink);
        QVERIFY2(ink > 100, qPrintable(QString::number(ink)));
        // Nothing dark between the note and the bottom of the list.
        const QRect viewport(list->viewport()->mapToGlobal(QPoint(0, 0)), list->viewport()->size());
        QCOMPARE(DarkPixels(first, QRect(viewport.left(), denied.bottom() + 2, viewport.width(),
                                         viewport.bottom() - denied.bottom() - 2)),
                 0);

        // A refresh for an address where nothing listens says so instead.
        dlg.m_machine = QStringLiteral("127.0.0.2");
        dlg.FillList();
        QTRY_COMPARE_WITH_TIMEOUT(list->Note(),
                                  QStringLiteral("No shares: the machine refused the connection "
                                                 "(nothing listens for SMB there)."),
                                  kListingMs);
        const QRect refused = NoteOnScreen(list);
        const QRect both = denied.united(refused);
        QImage second;
        QTRY_VERIFY_WITH_TIMEOUT(
            (second = Screenshot(QStringLiteral("lanscry-reason-refused.png")),
             DarkPixels(second, refused) > 100 && first.copy(both) != second.copy(both)),
            kListingMs);
    }
};

QTEST_MAIN(LanscryReasonXvfb)
#include "LanscryReasonXvfb.moc"
