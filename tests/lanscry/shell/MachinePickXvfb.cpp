// SPDX-License-Identifier: GPL-3.0-or-later
// The Machine field's list on an X server with openbox, driven by real X
// input (xdotool), in the dialog as the program runs it (modal, with its
// accelerators). First, with nothing found and nothing listed, Down opens
// the list with the searching line: Return on it does nothing and Escape
// closes only the list. Then, while a scripted finder announces an answer
// every kAnnounceMs (a new machine listed after the ones aimed at, a new
// address or a new source of one of them), four times by Return and four
// times by a click the found machine aimed at is picked: it stands in the
// field and the dialog lists it. A click is held until answers have changed
// the list between its press and its release. Last, Escape in the open list
// closes only the list, and Escape in the dialog closes the dialog.
//
// One run is one start of the dialog; machine-pick-xvfb.sh runs it several
// times and adds up the lines "picks: Return R/N, click C/M".
#include "testsupport/ScriptedMachineFinder.h"
#include "testsupport/ScriptedShareSource.h"

#include "lanscry/LanscryApp.h"
#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/MachineEdit.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/ShareRow.h"
#include "shares/CompareShares.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <string>

namespace {

constexpr int kAnnounceMs = 20;
// The found machines aimed at, one per pick, listed before every machine
// announced while the test runs; even ones by Return, odd ones by a click.
const char* const kTargets[] = {"alpha", "bravo",   "charlie", "delta",
                                "echo",  "foxtrot", "golf",    "hotel"};
constexpr int kPicks = int(std::size(kTargets));

// Waits with the event loop running (answers keep arriving) until `done`,
// at most `ms`.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    return QTest::qWaitFor(done, ms);
}

// Runs xdotool and waits for it with the event loop running.
bool Xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted(5000))
        return false;
    if (!WaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Counts what reaches the list's rows and the application: once a key's
// release has come, its press has been handled.
class InputCount : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched == rows)
            ++presses;
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            ++releases[static_cast<QKeyEvent*>(event)->key()];
        return false;
    }

    // Types `key` (xdotool's `name` for it) and waits for its release.
    bool Key(const char* name, int key)
    {
        const int before = releases.value(key);
        return Xdotool({"key", name}) &&
               WaitFor([&] { return releases.value(key) > before; }, 20000);
    }

    QObject* rows = nullptr;  // the list's viewport
    int presses = 0;          // on `rows`
    QHash<int, int> releases;
};

// One start of the dialog, from the moment it is active.
class PickRun {
public:
    PickRun(CLanscryDlg* dlg, ScriptedShareSource& source, const int& answers, InputCount& input)
        : m_dlg(dlg), m_edit(static_cast<MachineEdit*>(dlg->GetDlgItem(IDC_MACHINE))),
          m_source(source), m_answers(answers), m_input(input)
    {
        QObject::connect(m_edit, &MachineEdit::machineChosen, [this] { ++m_chosen; });
    }

    QStringList failures;
    int byReturn = 0;
    int byClick = 0;

    // Nothing found, nothing listed: one line that cannot be picked.
    void SearchingLine()
    {
        if (!OpenList())
            return Fail(QStringLiteral("with nothing found, Down did not open the list"));
        const QString line = List()->model()->index(0, 0).data().toString();
        if (List()->model()->rowCount() != 1 || line != QLatin1String("Searching the network..."))
            failures << QStringLiteral("with nothing found, the list shows '%1'").arg(line);
        const QString text = m_edit->text();
        const size_t calls = m_source.calls.size();
        if (!m_input.Key("Return", Qt::Key_Return) || !Open() || m_chosen != 0 ||
            m_edit->text() != text || m_source.calls.size() != calls || !m_dlg->isVisible())
            failures << QStringLiteral("Return on the searching line: list open %1, picks %2, "
                                       "field '%3', listings %4, dialog up %5")
                            .arg(Open())
                            .arg(m_chosen)
                            .arg(m_edit->text())
                            .arg(m_source.calls.size() - calls)
                            .arg(m_dlg->isVisible());
        EscapeClosesOnlyTheList(QStringLiteral("on the searching line"));
    }

    // Picks found machine `target` by Return or by a click held while
    // answers arrive.
    void Pick(const QString& target, bool click)
    {
        const QString how = click ? QStringLiteral("click") : QStringLiteral("Return");
        if (!OpenList())
            return Fail(QStringLiteral("%1 %2: Down did not open the list").arg(how, target));
        const int row = FoundRow(target);
        if (row < 0)
            return Fail(QStringLiteral("%1 %2: not in the list").arg(how, target));
        while (List()->currentIndex().row() != row) {
            const int at = List()->currentIndex().row();
            Xdotool({"key", at < row ? "Down" : "Up"});
            if (!WaitFor([&] { return List()->currentIndex().row() != at; }, 20000))
                return Fail(QStringLiteral("%1 %2: could not move to it").arg(how, target));
        }
        // Answers change the open list while it is aimed at.
        if (!AnswersArrive())
            return Fail(QStringLiteral("%1 %2: no answers arrived").arg(how, target));
        const int chosen = m_chosen;
        const size_t calls = m_source.calls.size();
        if (click) {
            const QPoint at = List()->viewport()->mapToGlobal(
                List()->visualRect(List()->model()->index(row, 0)).center());
            Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
            const int presses = m_input.presses;
            Xdotool({"mousedown", "1"});
            const bool pressed = WaitFor([&] { return m_input.presses > presses; }, 20000);
            const bool changed = AnswersArrive();
            Xdotool({"mouseup", "1"});
            if (!pressed || !changed)
                return Fail(QStringLiteral("click %1: press seen %2, answers while held %3")
                                .arg(target)
                                .arg(pressed)
                                .arg(changed));
        } else {
            Xdotool({"key", "Return"});
        }
        const bool picked = WaitFor([&] { return m_chosen > chosen && !Open(); }, 20000);
        const auto* shares = static_cast<ShareListCtrl*>(m_dlg->GetDlgItem(IDC_SHARE_LIST));
        const QString share =
            shares->GetItemCount() > 0 ? shares->GetRow(0)->text(kNameColumn) : QString();
        const bool listed = m_source.calls.size() > calls &&
                            m_source.calls.back().server == target.toUpper().toStdU16String();
        if (!picked || m_chosen != chosen + 1 || m_edit->text() != target.toUpper() || !listed ||
            share != target + QStringLiteral("-data"))
            return Fail(QStringLiteral("%1 %2: list open %3, picks %4, field '%5', share '%6'")
                            .arg(how, target)
                            .arg(Open())
                            .arg(m_chosen - chosen)
                            .arg(m_edit->text(), share));
        ++(click ? byClick : byReturn);
    }

    // Escape in the open list (of found and recent machines) closes the
    // list only.
    void EscapeWithMachines()
    {
        if (!OpenList())
            return Fail(QStringLiteral("Down did not open the list for Escape"));
        AnswersArrive();
        EscapeClosesOnlyTheList(QStringLiteral("in the list of machines"));
    }

private:
    QAbstractItemView* List() const
    {
        return qobject_cast<QAbstractItemView*>(m_edit->RecentMachinesPopup());
    }
    bool Open() const { return List() && List()->isVisible(); }

    // Down from the pointer's corner of the screen, so that no tool tip of
    // an entry covers the list; the list's rows are watched for presses.
    bool OpenList()
    {
        Xdotool({"mousemove", "5", "5"});
        Xdotool({"key", "Down"});
        if (!WaitFor([&] { return Open(); }, 20000))
            return false;
        m_input.rows = List()->viewport();
        return true;
    }

    // The row of found machine `name` ("name (how)"), or -1.
    int FoundRow(const QString& name) const
    {
        for (int i = 0; i < List()->model()->rowCount(); ++i)
            if (List()->model()->index(i, 0).data().toString().startsWith(name +
                                                                          QStringLiteral(" (")))
                return i;
        return -1;
    }

    bool AnswersArrive()
    {
        const int from = m_answers;
        return WaitFor([&] { return m_answers >= from + 3; }, 20000);
    }

    void EscapeClosesOnlyTheList(const QString& where)
    {
        const bool released = m_input.Key("Escape", Qt::Key_Escape);
        if (!m_dlg->isVisible())
            failures << QStringLiteral("Escape %1 closed the dialog").arg(where);
        else if (!released || Open())
            failures << QStringLiteral("Escape %1 left the list open").arg(where);
    }

    // Notes a failure and closes the list for what follows.
    void Fail(const QString& what)
    {
        failures << what;
        if (Open())
            m_input.Key("Escape", Qt::Key_Escape);
    }

    CLanscryDlg* m_dlg;
    MachineEdit* m_edit;
    ScriptedShareSource& m_source;
    const int& m_answers;
    InputCount& m_input;
    int m_chosen = 0;
};

}  // namespace

class MachinePickXvfb : public QObject {
    Q_OBJECT

private slots:
    void picksWhileAnswersArrive()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under tests/support/xvfb-session.sh)");
        ScriptedShareSource source;  // without a computer name: nothing listed at the start
        for (const char* target : kTargets)
            source.servers[QString::fromLatin1(target).toUpper().toStdU16String()] = {
                Share(std::string(target) + "-data")};

        ScriptedMachineFinder finder;
        int answers = 0;  // that changed what the list shows
        QTimer announcer;
        int tick = 0;
        QObject::connect(&announcer, &QTimer::timeout, [&] {
            const int n = tick++;
            const std::string target = kTargets[(n / 3) % kPicks];
            bool changed = false;
            switch (n % 3) {
            case 0:
                changed = finder.Announce("zulu-" + std::to_string(n),
                                          "10.1." + std::to_string(n / 250 % 250) + "." +
                                              std::to_string(n % 250),
                                          kSourceWsd);
                break;
            case 1:
                changed = finder.Announce(target, "10.2.0." + std::to_string(n % 250), kSourceWsd);
                break;
            default: changed = finder.Announce(target + ".local", "10.0.0.1", kSourceMdns); break;
            }
            answers += changed;
        });

        CLanscryApp app;
        app.SetMachineFinder(&finder);
        InputCount input;
        qApp->installEventFilter(&input);
        QStringList failures;
        int byReturn = 0, byClick = 0;
        bool ran = false;
        auto* starter = new QTimer;
        QObject::connect(starter, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CLanscryDlg*>(QApplication::activeModalWidget());
            if (!dlg || !QTest::qWaitForWindowActive(dlg))
                return;
            starter->stop();
            ran = true;
            PickRun run(dlg, source, answers, input);
            run.SearchingLine();
            if (dlg->isVisible()) {
                for (const char* target : kTargets)
                    finder.Announce(target, "10.0.0.1", kSourceWsd);
                announcer.start(kAnnounceMs);
                for (int i = 0; i < kPicks; ++i)
                    run.Pick(QString::fromLatin1(kTargets[i]), i % 2 == 1);
                run.EscapeWithMachines();
            }
            failures << run.failures;
            byReturn = run.byReturn;
            byClick = run.byClick;
            Xdotool({"key", "Escape"});  // the dialog's: it closes
        });
        starter->start(50);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            failures << QStringLiteral("watchdog: the dialog was still open after 45 s");
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        watchdog.start(45000);
        QCOMPARE(app.InitInstance(source), false);
        delete starter;
        announcer.stop();
        qApp->removeEventFilter(&input);
        QVERIFY(ran);
        qInfo("picks: Return %d/%d, click %d/%d, %d answers", byReturn, kPicks - kPicks / 2,
              byClick, kPicks / 2, answers);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(MachinePickXvfb)
#include "MachinePickXvfb.moc"
