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
        QTest::qWait(700);
        auto* list = static_cast<ShareListCtrl*>(dlg.GetDlgItem(IDC_SHARE_LIST));

        // The local computer is the fixture's server: it refuses the listing.
        QCOMPARE(list->GetItemCount(), 0);
        QCOMPARE(list->Note(), QStringLiteral("No shares: the machine refused to list its "
                                              "shares (access denied). To log on, choose "
                                              "Connect As... in the context menu."));
        const QRect denied = NoteOnScreen(list);
        const QImage first = Screenshot(QStringLiteral("lanscry-reason-denied.png"));
        QVERIFY(!first.isNull());
        const int ink = DarkPixels(first, denied);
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
        QTest::qWait(500);
        QCOMPARE(list->Note(), QStringLiteral("No shares: the machine refused the connection "
                                              "(nothing listens for SMB there)."));
        const QImage second = Screenshot(QStringLiteral("lanscry-reason-refused.png"));
        const QRect refused = NoteOnScreen(list);
        QVERIFY(DarkPixels(second, refused) > 100);
        QVERIFY(first.copy(denied.united(refused)) != second.copy(denied.united(refused)));
    }
};

QTEST_MAIN(LanscryReasonXvfb)
#include "LanscryReasonXvfb.moc"
