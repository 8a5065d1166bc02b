// SPDX-License-Identifier: GPL-3.0-or-later
// Lanscry against impacket's SMB server (tests/support/impacket-fixture.sh
// stock or level1, on 127.0.0.1:445) under Xvfb. The local computer is the
// fixture's server, so the first fill, before the window shows, lists it.
// "stock" answers every enumeration at level 1, which crashes the client
// library at level 2; "level1" refuses level 2 to a caller who is not an
// administrator. Either way the window lists the shares at level 1: names,
// types and comments, no users and no paths, and a note that says why.
//   - build/bin/lanscry itself: its window comes up and stays, with one row
//     image per share on a screenshot;
//   - the dialog over the listing helper in this process: the rows and the
//     note through the widgets, and the note's text on a screenshot.
// The screenshots stay in the working folder for a look. Runs under
// tests/support/impacket-fixture.sh CONFIG tests/support/xvfb-session.sh.
#include "testsupport/LanscryScreen.h"

#include "common/DialogFont.h"
#include "common/DialogUnits.h"
#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/ListingWait.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/ShareRow.h"
#include "lanscry/ShareRows.h"
#include "netapi/HelperShareSource.h"
#include "shares/CompareShares.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <algorithm>

using namespace lanscry_screen;

namespace {

struct Announced {
    QString name;
    std::uint32_t type = 0;
    QString comment;
};

// LANSCRY_SHARES_FILE: name, type and comment per line, tab-separated, in
// the share list's order (names A-Z folded).
QList<Announced> AnnouncedShares()
{
    QList<Announced> shares;
    QFile file(qEnvironmentVariable("LANSCRY_SHARES_FILE"));
    if (!file.open(QIODevice::ReadOnly))
        return shares;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QStringList f = line.split(u'\t');
        if (f.size() == 3)
            shares.append({f[0], f[1].toUInt(), f[2]});
    }
    std::stable_sort(shares.begin(), shares.end(), [](const Announced& a, const Announced& b) {
        return CompareNoCase(a.name.toStdU16String(), b.name.toStdU16String()) < 0;
    });
    return shares;
}

// The note each configuration gets, after its reason for level 1.
QString ExpectedNote(const QString& config)
{
    return config == QLatin1String("stock")
               ? QStringLiteral("Users and paths are not shown: the client library failed on "
                                "this machine's full answer, so only names, types and comments "
                                "were asked for.")
               : QStringLiteral("Users and paths are not shown: on this machine they need an "
                                "administrator's login.");
}

QString Config()
{
    return qEnvironmentVariable("LANSCRY_FIXTURE");
}

}  // namespace

class LanscryImpacketXvfb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            (Config() != QLatin1String("stock") && Config() != QLatin1String("level1")))
            QSKIP("needs tests/support/impacket-fixture.sh stock|level1 "
                  "tests/support/xvfb-session.sh");
        QVERIFY2(AnnouncedShares().size() == 4, "LANSCRY_SHARES_FILE does not hold four shares");
    }

    void theProgramComesUpWithTheShares()
    {
        const QString program = qEnvironmentVariable("QM_BIN_DIR") + QStringLiteral("/lanscry");
        QVERIFY2(QFile::exists(program), qPrintable(program));
        QProcess lanscry;
        lanscry.setProcessChannelMode(QProcess::ForwardedChannels);
        lanscry.start(program, {});
        QVERIFY(lanscry.waitForStarted());
        QString id;
        QElapsedTimer wait;
        wait.start();
        while (id.isEmpty() && lanscry.state() == QProcess::Running && wait.elapsed() < 30000)
            id = WindowNamed(QStringLiteral("Lanscry"), 200);
        QVERIFY2(lanscry.state() == QProcess::Running,
                 qPrintable(lanscry.exitStatus() == QProcess::CrashExit
                                ? QStringLiteral("lanscry crashed before its window showed")
                                : QStringLiteral("lanscry ended before its window showed, "
                                                 "exit status %1")
                                      .arg(lanscry.exitCode())));
        QVERIFY2(!id.isEmpty(), "no Lanscry window");

        // One row image per share in the list: the disk image for type 0,
        // the IPC image for 0x80000003 (stock sends every share as type 0).
        int disks = 0, ipcs = 0;
        for (const Announced& share : AnnouncedShares()) {
            disks += share.type == 0;
            ipcs += share.type == 0x80000003u;
        }
        QCOMPARE(disks + ipcs, 4);
        const DialogRect list =
            DialogUnitsToPixels({5, 15, 350, 100}, DialogBaseUnitsOf(DialogTemplateFont()));
        const QString path = QDir::current().filePath(
            QStringLiteral("lanscry-impacket-%1-program.png").arg(Config()));
        QImage shot;
        QList<int> diskRows, ipcRows;
        wait.restart();
        do {
            const QRect client = WindowOnScreen(id);
            const QRect area(client.x() + list.x, client.y() + list.y, list.w / 3, list.h);
            shot = Screenshot(path);
            diskRows = FindRowImage(shot, area, RowImage(0));
            ipcRows = FindRowImage(shot, area, RowImage(7));
        } while ((diskRows.size() != disks || ipcRows.size() != ipcs) && wait.elapsed() < 10000 &&
                 lanscry.state() == QProcess::Running);
        std::printf("[ measured ] row images on %s: %lld disk, %lld IPC\n", qPrintable(path),
                    static_cast<long long>(diskRows.size()),
                    static_cast<long long>(ipcRows.size()));
        QCOMPARE(diskRows.size(), disks);
        QCOMPARE(ipcRows.size(), ipcs);
        QCOMPARE(lanscry.state(), QProcess::Running);

        Run(QStringLiteral("xdotool"), {"windowactivate", "--sync", id});
        Run(QStringLiteral("xdotool"), {"key", "Escape"});
        QVERIFY(lanscry.waitForFinished(20000));
        QCOMPARE(lanscry.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lanscry.exitCode(), 0);
    }

    void theDialogShowsNamesTypesAndComments()
    {
        HelperShareSource source(LANSCRY_TEST_HELPER, WaitReadableInEventLoop);
        CLanscryDlg dlg(source);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* list = static_cast<ShareListCtrl*>(dlg.GetDlgItem(IDC_SHARE_LIST));

        const QList<Announced> shares = AnnouncedShares();
        QCOMPARE(list->GetItemCount(), shares.size());
        for (int i = 0; i < shares.size(); ++i) {
            const ShareRow* row = list->GetRow(i);
            QCOMPARE(row->text(kNameColumn), shares[i].name);
            QCOMPARE(row->text(kTypeColumn), shares[i].type == 0x80000003u
                                                 ? QStringLiteral("Interprocess Communication")
                                                 : QStringLiteral("Disk Drive"));
            QCOMPARE(row->text(kUsersColumn), QString());
            QCOMPARE(row->text(kPathColumn), QString());
            QCOMPARE(row->text(kCommentColumn), shares[i].comment);
            QCOMPARE(row->GetItemData()->level, 1u);
        }
        QCOMPARE(list->Note(), ExpectedNote(Config()));

        // The note is drawn below the rows.
        QTRY_VERIFY_WITH_TIMEOUT(!list->NoteRect().isEmpty(), 5000);
        const QRect note(list->viewport()->mapToGlobal(list->NoteRect().topLeft()),
                         list->NoteRect().size());
        const QString path = QDir::current().filePath(
            QStringLiteral("lanscry-impacket-%1-dialog.png").arg(Config()));
        int ink = 0;
        [[maybe_unused]] const bool inked = QTest::qWaitFor(
            [&] {
                ink = DarkPixels(Screenshot(path), note);
                return ink > 100;
            },
            10000);
        std::printf("[ measured ] note at %d,%d %dx%d: %d dark pixels\n", note.x(), note.y(),
                    note.width(), note.height(), ink);
        QVERIFY2(ink > 100, qPrintable(QString::number(ink)));
        dlg.reject();
        QCOMPARE(ShareRows::LiveRecords(), 0);
    }
};

QTEST_MAIN(LanscryImpacketXvfb)
#include "LanscryImpacketXvfb.moc"
