// SPDX-License-Identifier: GPL-3.0-or-later
// Closing Lanscry's dialog while a fill waits for the listing helper, on the
// offscreen platform: the dialog over the real HelperShareSource and the
// real event-loop wait, with a stand-in helper (a shell script) that holds
// its answer until the test releases it, or never answers and is ended at
// the silence limit. A reject(), a done() and a close event made from a
// timer during the wait are held back: the dialog stays, the list is not
// touched, and it closes once the fill has ended, with the fill's rows
// there until then.
#include "testsupport/LanscryDlgFixture.h"

#include "lanscry/LanscryDlg.h"
#include "lanscry/ListingWait.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/ShareRow.h"
#include "lanscry/ShareRows.h"
#include "netapi/HelperShareSource.h"
#include "shares/ListingFrames.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

using lanscry_test::List;

enum class Request { Reject, DoneAccepted, CloseEvent };
enum class Ending { Answered, Silent };

constexpr int kSilentLimitMs = 1000;

// The stand-in helper's answer: three disk shares, then a whole end.
std::string Answer()
{
    std::string frames;
    for (const char* name : {"zeta", "alpha", "mid"}) {
        ListingRecord record;
        record.netname = name;
        record.remark = std::string("comment of ") + name;
        record.path = std::string("C:\\") + name;
        frames += EncodeRecord(record);
    }
    ListingEnd end;
    end.records = 3;
    frames += EncodeEnd(end);
    return frames;
}

}  // namespace

class LanscryDeferralTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_helper;

    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile answer(Path("answer"));
        QVERIFY(answer.open(QIODevice::WriteOnly));
        const std::string frames = Answer();
        answer.write(frames.data(), qint64(frames.size()));
        answer.close();
        // Notes that it runs, waits (at most 10 s) for the release, then
        // sends the answer; unreleased, it ends without one.
        m_helper = Path("fake-helper");
        QFile script(m_helper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "d='%1'\n"
                                    ": >\"$d/started\"\n"
                                    "i=0\n"
                                    "while [ ! -e \"$d/release\" ]; do\n"
                                    "  i=$((i + 1)); [ $i -gt 500 ] && exit 3\n"
                                    "  sleep 0.02 </dev/null >/dev/null\n"
                                    "done\n"
                                    "exec cat \"$d/answer\"\n")
                         .arg(m_dir.path())
                         .toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void requestDuringTheWait_data()
    {
        QTest::addColumn<Request>("request");
        QTest::addColumn<Ending>("ending");
        QTest::newRow("reject, answered") << Request::Reject << Ending::Answered;
        QTest::newRow("done(Accepted), answered") << Request::DoneAccepted << Ending::Answered;
        QTest::newRow("close event, answered") << Request::CloseEvent << Ending::Answered;
        QTest::newRow("reject, silent") << Request::Reject << Ending::Silent;
        QTest::newRow("close event, silent") << Request::CloseEvent << Ending::Silent;
    }

    void requestDuringTheWait()
    {
        QFETCH(Request, request);
        QFETCH(Ending, ending);
        // What happens to the list and the dialog from the moment of the
        // request while the helper is held (answered) or until the fill
        // has ended (silent: nothing comes to put in the list). Declared
        // before the dialog, which reports to them until it is gone.
        bool requested = false;
        bool waiting = false;
        bool fillEnded = false;
        int touchedDuringWait = 0;
        int finishedDuringWait = 0;
        int rowsAtFinish = -1;
        bool visibleAfterRequest = false;
        bool stillFillingAfterRequest = false;
        bool visibleLater = false;

        QFile::remove(Path("started"));
        QFile release(Path("release"));
        QVERIFY(release.open(QIODevice::WriteOnly));
        release.close();

        HelperShareSource source(m_helper.toStdString(), WaitReadableInEventLoop);
        auto dlg = std::make_unique<CLanscryDlg>(source);
        // The first fill, for the computer's name, is answered at once.
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QCOMPARE(List(*dlg)->GetItemCount(), 3);
        QVERIFY(QFile::exists(Path("started")));

        QAbstractItemModel* model = List(*dlg)->model();
        auto touched = [&] { touchedDuringWait += waiting; };
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, touched);
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, touched);
        connect(model, &QAbstractItemModel::rowsInserted, this, touched);
        connect(dlg.get(), &QDialog::finished, this, [&] {
            finishedDuringWait += !fillEnded;
            rowsAtFinish = ShareRows::LiveRecords();
        });

        QVERIFY(release.remove());
        QFile::remove(Path("started"));
        source.SetSilenceLimit(ending == Ending::Silent ? kSilentLimitMs : 20000);
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!QFile::exists(Path("started")) || !dlg->Filling())
                return;
            poll.stop();
            requested = true;
            waiting = true;
            switch (request) {
            case Request::Reject: dlg->reject(); break;
            case Request::DoneAccepted:
                static_cast<QDialog*>(dlg.get())->done(QDialog::Accepted);
                break;
            case Request::CloseEvent: dlg->close(); break;
            }
            visibleAfterRequest = dlg->isVisible();
            stillFillingAfterRequest = dlg->Filling();
            // Later in the same wait: still there; then the answer comes.
            QTimer::singleShot(200, &poll, [&] {
                visibleLater = dlg->isVisible() && dlg->Filling();
                if (ending == Ending::Answered) {
                    waiting = false;
                    QFile file(Path("release"));
                    if (file.open(QIODevice::WriteOnly))
                        file.close();
                }
            });
        });
        poll.start();
        QElapsedTimer took;
        took.start();
        dlg->FillList();
        waiting = false;
        fillEnded = true;
        poll.stop();
        const qint64 ms = took.elapsed();
        std::printf("[ measured ] the fill took %lld ms\n", static_cast<long long>(ms));

        QVERIFY2(requested, "the request was never made during the wait");
        QVERIFY(visibleAfterRequest);
        QVERIFY(stillFillingAfterRequest);
        QVERIFY(visibleLater);
        QCOMPARE(finishedDuringWait, 0);
        // Nothing reset the list or took rows out while the fill waited.
        QCOMPARE(touchedDuringWait, 0);
        const int rows = ending == Ending::Answered ? 3 : 0;
        if (ending == Ending::Silent) {
            QVERIFY(ms >= kSilentLimitMs);
            QVERIFY2(
                List(*dlg)->Note().contains(QStringLiteral("no answer from the listing helper")),
                qPrintable(List(*dlg)->Note()));
        }

        // The fill has ended: the dialog is still open with its rows, and
        // closes once the event loop runs.
        QVERIFY(dlg->isVisible());
        QCOMPARE(List(*dlg)->GetItemCount(), rows);
        QCOMPARE(ShareRows::LiveRecords(), rows);
        if (rows > 0) {
            QCOMPARE(List(*dlg)->GetRow(0)->text(0), QStringLiteral("alpha"));
            QCOMPARE(List(*dlg)->GetRow(0)->GetItemData()->shareComment, u"comment of alpha");
        }
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->isVisible(), 10000);
        QCOMPARE(dlg->result(), request == Request::DoneAccepted ? int(QDialog::Accepted)
                                                                 : int(QDialog::Rejected));
        QCOMPARE(rowsAtFinish, 0);
        QCOMPARE(ShareRows::LiveRecords(), 0);
        QCOMPARE(List(*dlg)->GetItemCount(), 0);
    }
};

QTEST_MAIN(LanscryDeferralTest)
#include "LanscryDeferralTest.moc"
