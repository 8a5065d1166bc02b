// SPDX-License-Identifier: GPL-3.0-or-later
// Lanscry's dialog over the real libnetapi source against a running smbd:
// type the server's address, press F5, and the list shows the shares the
// server announces, in name order. Runs inside tests/support/smbd-fixture.sh
// (server 127.0.0.1), or against LANSCRY_TEST_SERVER, an address smbclient
// reaches anonymously; without either the test skips.
#include "lanscry/LanscryApp.h"
#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/MachineEdit.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/ShareRow.h"
#include "lanscry/ShareRows.h"
#include "netapi/NetapiShareSource.h"
#include "shares/CompareShares.h"

#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace {

// One share as smbclient prints it. The type stays in smbclient's wording and is translated to the
// list's wording only in the final comparison.
struct Announced {
    QString type;
    QString name;
    QString comment;
};

// The shares as `smbclient -N -g -L` lists them ("Disk|name|comment").
QList<Announced> SmbclientShares(const QString& server)
{
    QProcess p;
    p.start(QStringLiteral("smbclient"), {"-N", "-g", "-L", "//" + server});
    QList<Announced> out;
    // A failed start and a time-out both give an empty list, which the caller's check for at least
    // two shares turns into a test failure.
    if (!p.waitForFinished(30000))
        return out;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        const QStringList f = line.split(u'|');
        // Lines with fewer than three fields or another type are dropped. A comment may itself
        // contain the separator, so the fields from the third on are joined again: "Disk|pub|a|b"
        // gives the comment "a|b".
        if (f.size() >= 3 && (f[0] == "Disk" || f[0] == "IPC" || f[0] == "Printer"))
            out.append({f[0], f[1], f.mid(2).join(u'|')});
    }
    return out;
}

}  // namespace

class LanscryServerTest : public QObject {
    Q_OBJECT

private slots:
    void f5ListsTheServersSharesInNameOrder()
    {
        QString server = qEnvironmentVariable("LANSCRY_TEST_SERVER");
        // LANSCRY_TEST_SERVER wins over the fixture's address when both are set.
        if (server.isEmpty() && !qEnvironmentVariableIsEmpty("LANSCRY_FIXTURE"))
            server = QStringLiteral("127.0.0.1");
        if (server.isEmpty())
            QSKIP("no server: run inside tests/support/smbd-fixture.sh or set LANSCRY_TEST_SERVER");
        QList<Announced> expected = SmbclientShares(server);
        QVERIFY2(expected.size() >= 2, "smbclient lists fewer than two shares");
        // smbclient's own order is not relied on. Names that differ only in case compare equal and
        // keep the order smbclient gave them.
        std::stable_sort(
            expected.begin(), expected.end(), [](const Announced& a, const Announced& b) {
                return CompareNoCase(a.name.toStdU16String(), b.name.toStdU16String()) < 0;
            });

        const std::unique_ptr<ShareSource> source = CreatePlatformShareSource();
        CLanscryApp app;
        QStringList names, types, comments;
        bool ran = false;
        // Queued before InitInstance blocks in the modal dialog, so it runs inside that dialog's
        // event loop.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CLanscryDlg*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            ran = true;
            auto* edit = static_cast<MachineEdit*>(dlg->GetDlgItem(IDC_MACHINE));
            auto* list = static_cast<ShareListCtrl*>(dlg->GetDlgItem(IDC_SHARE_LIST));
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, server);
            QTest::keyClick(edit, Qt::Key_F5);
            // Read straight after the key press, so the F5 handler must have finished the listing
            // by the time keyClick returns. The texts are copied out because the rows are gone
            // when they are compared.
            for (int i = 0; i < list->GetItemCount(); ++i) {
                names << list->GetRow(i)->text(0);
                types << list->GetRow(i)->text(1);
                comments << list->GetRow(i)->text(4);
            }
            // Ends the modal loop, which lets InitInstance return.
            dlg->reject();
        });
        // Keeps the run from hanging if the dialog is still open after 60 seconds.
        QTimer::singleShot(60000, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->reject();
        });
        app.InitInstance(*source);
        // Without this, a dialog that never appeared would show up only as empty lists.
        QVERIFY(ran);
        QCOMPARE(ShareRows::LiveRecords(), 0);

        QStringList wantNames, wantComments;
        for (const Announced& a : expected) {
            wantNames << a.name;
            wantComments << a.comment;
        }
        // This also proves that the lengths match, which keeps `types[i]` in range below, since
        // each row added one name and one type.
        QCOMPARE(names, wantNames);
        QCOMPARE(comments, wantComments);
        for (int i = 0; i < expected.size(); ++i) {
            // The last case can only be "IPC", because SmbclientShares lets just three types
            // through.
            const QString want = expected[i].type == "Disk"      ? "Disk Drive"
                                 : expected[i].type == "Printer" ? "Print Queue"
                                                                 : "Interprocess Communication";
            QCOMPARE(types[i], want);
        }
    }
};

QTEST_MAIN(LanscryServerTest)
#include "LanscryServerTest.moc"
