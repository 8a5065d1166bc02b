// SPDX-License-Identifier: GPL-3.0-or-later
// Lanscry's dialog with the real discovery sources and libnetapi, on an X
// server, driven by real X input (xdotool). Runs in the client namespace of
// discovery-netns.sh: LANSCRY_EXPECT names the machines the Machine field's
// list must show once a round has run; in LANSCRY_MODE "real" picking each
// of them must list its shares (the smbd fixture's "public" among them), in
// "hostile" the list must hold nothing else; in "real" the window's first
// round must end well before its time-out, once the answers are in. The
// open list is saved as QM_SHOT_DIR/discovery-list-MODE.png.
#include "discovery/NetworkMachineFinder.h"
#include "lanscry/LanscryApp.h"
#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/ListingWait.h"
#include "lanscry/MachineEdit.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/ShareRow.h"
#include "netapi/HelperShareSource.h"
#include "shares/CompareShares.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QtTest>

namespace {

// Blocks for up to 10 s, then kills the program; the second wait reaps it before the QProcess is
// destroyed. The event loop does not run meanwhile, so the dialog handles nothing until the caller
// next waits. The exit code is not looked at: a tool that fails shows only in the checks that
// follow.
void Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000))
        p.kill();
    p.waitForFinished();
}

// The key goes through the X server to the window that has the focus, not to a chosen widget. It
// has not been handled when this returns, so callers wait for its effect.
void Key(const QString& key)
{
    Run(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}

// Null while the field has no item view as its popup; the steps that run before the list has
// opened must test for that.
QAbstractItemView* Popup(MachineEdit* edit)
{
    return qobject_cast<QAbstractItemView*>(edit->RecentMachinesPopup());
}

QStringList Entries(MachineEdit* edit)
{
    QStringList out;
    QAbstractItemView* view = Popup(edit);
    if (!view || !view->model())
        return out;
    for (int i = 0; i < view->model()->rowCount(); ++i)
        out << view->model()->index(i, 0).data().toString();
    return out;
}

// The row of the entry for `name` ("NAME (how)"), or -1.
int EntryRow(const QStringList& entries, const QString& name)
{
    // The " (" ends the name: "NAS" matches "NAS (mDNS)" but not "NAS2 (mDNS)", nor a plain "NAS"
    // without its source. Case counts, so LANSCRY_EXPECT must spell names as the list shows them.
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].startsWith(name + QStringLiteral(" (")))
            return i;
    return -1;
}

// Tests the condition before the clock, so one that already holds succeeds at once. qWait runs the
// event loop between tries, which is what lets the dialog take keys and answers. A slow condition
// can overrun the limit, as time is checked only after it returns.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(50);
    }
    return true;
}

QStringList ShareNames(CLanscryDlg* dlg)
{
    QStringList names;
    for (int i = 0; i < dlg->m_list->GetItemCount(); ++i)
        names << dlg->m_list->GetRow(i)->text(kNameColumn);
    return names;
}

}  // namespace

class DiscoveryProbe : public QObject {
    Q_OBJECT

private slots:
    void findsAndLists()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under tests/support/xvfb-session.sh)");
        const QString mode = qEnvironmentVariable("LANSCRY_MODE");
        const QStringList expect =
            qEnvironmentVariable("LANSCRY_EXPECT").split(u' ', Qt::SkipEmptyParts);
        // With no names the search below would succeed at once and the picking loop would do
        // nothing.
        QVERIFY(!expect.isEmpty());

        // The program's own source: the listing helper of the build.
        HelperShareSource helperSource(qEnvironmentVariable("QM_BIN_DIR").toStdString() +
                                           "/../libexec/lanscry/lanscry-enumerate",
                                       WaitReadableInEventLoop);
        ShareSource* source = &helperSource;
        NetworkMachineFinder finder;
        CLanscryApp app;
        app.SetMachineFinder(&finder);
        // Collected here and judged once the dialog has closed: a QVERIFY inside the timer's
        // lambda would return from the lambda only and leave the modal dialog open.
        QStringList failures;
        bool ran = false;
        QElapsedTimer sinceStart;
        // Stays -1 until a round has ended. Later rounds leave the first one's time alone.
        qint64 firstRoundMs = -1;
        QObject::connect(&finder, &MachineFinder::roundFinished, [&] {
            if (firstRoundMs < 0)
                firstRoundMs = sinceStart.elapsed();
        });
        auto check = [&](bool ok, const QString& what) {
            if (!ok)
                failures << what;
            return ok;
        };

        // InitInstance blocks while the dialog is up, so the steps run from this timer, which
        // polls until the dialog is the active window and real keys can reach it.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CLanscryDlg*>(QApplication::activeModalWidget());
            if (!dlg || !QTest::qWaitForWindowActive(dlg))
                return;
            // Stopped before the steps below, whose waits run the event loop and would fire this
            // handler again in the middle of them.
            timer->stop();
            ran = true;
            auto* edit = static_cast<MachineEdit*>(dlg->GetDlgItem(IDC_MACHINE));
            QElapsedTimer shown;
            shown.start();
            // The round started with the dialog; Down opens the list as soon
            // as it has an entry, and the open list fills in.
            const bool opened = WaitFor(
                [&] {
                    // Looked at before each key: a further Down in a list that opened late would
                    // move its current entry.
                    if (Popup(edit) && Popup(edit)->isVisible())
                        return true;
                    Key(QStringLiteral("Down"));
                    QTest::qWait(200);
                    return Popup(edit) && Popup(edit)->isVisible();
                },
                8000);
            if (!check(opened, QStringLiteral("Down never opened the list")))
                return Key(QStringLiteral("Escape"));
            // The result is kept and checked only after the screenshot, so a failing run leaves a
            // picture too.
            const bool all = WaitFor(
                [&] {
                    const QStringList entries = Entries(edit);
                    return std::all_of(expect.begin(), expect.end(),
                                       [&](const QString& n) { return EntryRow(entries, n) >= 0; });
                },
                8000);
            qInfo("list after %lld ms: %s", (long long)shown.elapsed(),
                  qPrintable(Entries(edit).join(QStringLiteral(" | "))));
            QTest::qWait(300);  // painted
            Run(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"),
                 qEnvironmentVariable("QM_SHOT_DIR") + QStringLiteral("/discovery-list-") + mode +
                     QStringLiteral(".png")});
            check(all, QStringLiteral("not all of %1 in the list: %2")
                           .arg(expect.join(u' '), Entries(edit).join(QStringLiteral(" | "))));
            if (mode == QLatin1String("hostile")) {
                // "HOSTILEGOOD2 (mDNS)" would be reported, as the bracket must follow the name
                // directly; for the second prefix anything may follow.
                for (const QString& e : Entries(edit))
                    check(e.startsWith(QLatin1String("HOSTILEGOOD (")) ||
                              e.startsWith(QLatin1String("MANY-")),
                          QStringLiteral("an entry no well-formed reply gave: ") + e);
                // The first Escape may close only the list; the second, sent below, closes the
                // dialog and lets InitInstance return.
                Key(QStringLiteral("Escape"));
                check(WaitFor([&] { return !Popup(edit)->isVisible(); }, 3000),
                      QStringLiteral("Escape left the list open"));
                check(dlg->isVisible(), QStringLiteral("Escape in the list closed the dialog"));
                return Key(QStringLiteral("Escape"));
            }
            for (const QString& name : expect) {
                // The first pass finds the list still open from above; later ones find it closed
                // by the pick before.
                if (!Popup(edit)->isVisible())
                    Key(QStringLiteral("Down"));
                if (!check(WaitFor([&] { return Popup(edit)->isVisible(); }, 3000),
                           QStringLiteral("the list did not open again")))
                    break;
                const int row = EntryRow(Entries(edit), name);
                // Counts the key presses from the current row: from 0 to 2 takes two Downs, from 3
                // to 1 two Ups. With no current entry it starts at -1, so row 0 takes one Down.
                int at = Popup(edit)->currentIndex().row();
                for (; at < row; ++at)
                    Key(QStringLiteral("Down"));
                for (; at > row; --at)
                    Key(QStringLiteral("Up"));
                QTest::qWait(100);
                // Reads the view's own row, since the count above only assumes that each key moved
                // by one.
                check(Popup(edit)->currentIndex().row() == row,
                      QStringLiteral("could not move to ") + name);
                Key(QStringLiteral("Return"));
                QElapsedTimer picked;
                picked.start();
                const bool listed = WaitFor(
                    [&] { return ShareNames(dlg).contains(QStringLiteral("public")); }, 10000);
                check(listed, QStringLiteral("picking %1 listed '%2', note '%3'")
                                  .arg(name, ShareNames(dlg).join(u','), dlg->m_list->Note()));
                check(edit->text() == name.toUpper(),
                      QStringLiteral("picking %1 put '%2' in the field").arg(name, edit->text()));
                // The field's text and the machine the dialog listed are held apart, so each is
                // checked.
                check(dlg->m_machine == name.toUpper(),
                      QStringLiteral("picking %1 listed '%2'").arg(name, dlg->m_machine));
                qInfo("picked %s, listed after %lld ms: %s", qPrintable(name),
                      (long long)picked.elapsed(), qPrintable(ShareNames(dlg).join(u',')));
                // Cleared for the next pick's check.
                dlg->ClearList();
            }
            Key(QStringLiteral("Escape"));
        });
        timer->start(50);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Closing the dialog makes InitInstance return, so a stuck run ends with a message instead
        // of hanging.
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            failures << QStringLiteral("watchdog: the dialog was still open after 60 s");
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        watchdog.start(60000);
        sinceStart.start();
        QCOMPARE(app.InitInstance(*source), false);
        delete timer;
        // A dialog that closed before the steps began would leave no failures and otherwise pass.
        QVERIFY(ran);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
        if (mode == QLatin1String("real")) {
            // The round starts as the dialog opens; both machines answer
            // within about a second. The bound leaves room for a loaded
            // machine.
            qInfo("the window's first round ended %lld ms after the start",
                  (long long)firstRoundMs);
            // A round that runs to its time-out ends at about kRoundMs and fails; so does the -1
            // of one that never ended.
            QVERIFY2(
                firstRoundMs >= 0 && firstRoundMs < NetworkMachineFinder::kRoundMs - 500,
                qPrintable(QStringLiteral("the first round of %1 ms: %2")
                               .arg(NetworkMachineFinder::kRoundMs)
                               .arg(firstRoundMs < 0
                                        ? QStringLiteral("not over when the dialog closed")
                                        : QStringLiteral("over after %1 ms").arg(firstRoundMs))));
        }
    }
};

QTEST_MAIN(DiscoveryProbe)
#include "DiscoveryProbe.moc"
