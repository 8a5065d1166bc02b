// SPDX-License-Identifier: GPL-3.0-or-later
// The Machine field's list with the machines a finder reports: recent
// machines first, then the ones found with how they were found; a round
// when the dialog opens and, while the list is open, one after another;
// picking a found machine lists it.
#include "testsupport/LanscryDlgFixture.h"
#include "testsupport/ScriptedMachineFinder.h"

#include "discovery/MachineFinder.h"
#include "lanscry/FoundMachinesFeed.h"
#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/MachineEdit.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/ShareRow.h"
#include "shares/CompareShares.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using lanscry_test::Edit;

// The list's line while nothing has been found.
const QString kSearching = QStringLiteral("Searching the network...");

QAbstractItemView* Popup(MachineEdit* edit)
{
    return qobject_cast<QAbstractItemView*>(edit->RecentMachinesPopup());
}

bool Open(MachineEdit* edit)
{
    return Popup(edit) && Popup(edit)->isVisible();
}

QStringList Entries(MachineEdit* edit, int role = Qt::DisplayRole)
{
    QStringList out;
    QAbstractItemView* view = Popup(edit);
    for (int i = 0; view && i < view->model()->rowCount(); ++i)
        out << view->model()->index(i, 0).data(role).toString();
    return out;
}

QString Current(MachineEdit* edit)
{
    return Popup(edit)->currentIndex().data().toString();
}

// The centre of the open list's row `row`, in the coordinates of the list's
// window (for the QWindow overloads of QTest's mouse functions).
QPoint RowCentre(MachineEdit* edit, int row)
{
    QAbstractItemView* view = Popup(edit);
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    return view->viewport()->mapTo(view->window(), rect.center());
}

int RowOf(MachineEdit* edit, const QString& shown)
{
    return int(Entries(edit).indexOf(shown));
}

}  // namespace

class FoundMachinesListTest : public QObject, LanscryDlgFixture {
    Q_OBJECT

    std::unique_ptr<ScriptedMachineFinder> m_finder;

    std::unique_ptr<CLanscryDlg> Shown()
    {
        auto dlg = std::make_unique<CLanscryDlg>(*m_source);
        dlg->SetMachineFinder(m_finder.get());
        return Show(std::move(dlg));
    }

private slots:
    void init()
    {
        NewSource();
        m_source->servers[u"FILESERVER"] = {Share("public"), Share("IPC$", 0x80000003u)};
        m_source->servers[u"ALPHA.LOCAL"] = {Share("alphadata"), Share("IPC$", 0x80000003u)};
        m_finder = std::make_unique<ScriptedMachineFinder>();
    }

    void cleanup() { CheckNothingLeft(); }

    // Recent machines first, as before; then the found ones by name, each
    // with how it was found; a found machine that is a recent one is not
    // listed twice. The addresses are the entry's tool tip.
    void recentFirstThenFound()
    {
        auto dlg = Shown();
        QCOMPARE(m_finder->rounds, 1);  // the dialog's opening started one
        MachineEdit* edit = Edit(*dlg);
        m_finder->Announce("zeta", "10.0.0.9", kSourceWsd);
        m_finder->Announce("alpha.local", "fe80::1%vc", kSourceMdns);
        m_finder->Announce("fileserver", "10.0.0.1", kSourceWsd);
        m_finder->Announce("Both", "10.0.0.2", kSourceWsd);
        m_finder->Announce("both.local", "10.0.0.3", kSourceMdns);
        m_finder->Announce("bad name", "10.0.0.4", kSourceWsd);
        QTest::keyClick(edit, Qt::Key_Down);
        QVERIFY(Open(edit));
        QCOMPARE(Entries(edit), (QStringList{"FILESERVER", "alpha.local (mDNS)",
                                             "Both (WS-Discovery, mDNS)", "zeta (WS-Discovery)"}));
        QCOMPARE(Entries(edit, Qt::ToolTipRole),
                 (QStringList{"", "fe80::1%vc", "10.0.0.2, 10.0.0.3", "10.0.0.9"}));
        QCOMPARE(edit->GetRecentMachines(), QStringList{"FILESERVER"});
        QTest::keyClick(Popup(edit), Qt::Key_Escape);
        QVERIFY(!Open(edit));
        QVERIFY(dlg->isVisible());
    }

    // The machine listed as "NAS" and found by mDNS as "nas.local" is one
    // machine (MachineKey): one row, the recent one. "nas.example.org" is
    // another machine.
    void oneRowForOneMachineInTwoSpellings()
    {
        m_source->hostName = "nas";
        m_source->servers[u"NAS"] = {Share("media"), Share("IPC$", 0x80000003u)};
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        QCOMPARE(edit->GetRecentMachines(), QStringList{"NAS"});
        m_finder->Announce("nas.local", "169.254.3.3", kSourceMdns);
        m_finder->Announce("nas.example.org", "10.0.0.7", kSourceWsd);
        QTest::keyClick(edit, Qt::Key_Down);
        QVERIFY(Open(edit));
        QCOMPARE(Entries(edit), (QStringList{"NAS", "nas.example.org (WS-Discovery)"}));
        QTest::keyClick(Popup(edit), Qt::Key_Escape);
        QVERIFY(!Open(edit));
    }

    // With nothing recent (no machine listed), Down opens the list with
    // the searching line only, and then with a found machine alone; picking
    // it puts its name in the field upper-cased and lists it as Refresh
    // does, and it becomes a recent machine.
    void pickingAFoundMachineListsIt()
    {
        m_source->hostName.reset();
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(Entries(edit), QStringList{kSearching});
        QTest::keyClick(Popup(edit), Qt::Key_Escape);
        QVERIFY(!Open(edit));
        m_finder->Announce("alpha.local", "169.254.10.1", kSourceMdns);
        QTest::keyClick(edit, Qt::Key_Down);
        QVERIFY(Open(edit));
        QCOMPARE(Current(edit), QStringLiteral("alpha.local (mDNS)"));
        const size_t calls = m_source->calls.size();
        QTest::keyClick(Popup(edit), Qt::Key_Return);
        QVERIFY(!Open(edit));
        QCOMPARE(edit->text(), QStringLiteral("ALPHA.LOCAL"));
        QCOMPARE(m_source->calls.size(), calls + 1);
        QCOMPARE(m_source->calls.back().server, std::u16string(u"ALPHA.LOCAL"));
        QCOMPARE(dlg->m_list->GetRow(0)->text(kNameColumn), QStringLiteral("alphadata"));
        QVERIFY(dlg->GetDlgItem(IDC_REFRESH)->isEnabled());
        QCOMPARE(edit->GetRecentMachines(), QStringList{"ALPHA.LOCAL"});
        // The pick was an edit: undo brings the empty field back.
        edit->undo();
        QCOMPARE(edit->text(), QString());
        edit->redo();
        // Now recent, it is listed once, plainly.
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(Entries(edit), QStringList{"ALPHA.LOCAL"});
        QTest::keyClick(Popup(edit), Qt::Key_Escape);
    }

    // While the list is open a round follows each finished one, what is
    // found shows at once, and the current entry stays the same machine;
    // closed, no further round starts.
    void openListRefreshes()
    {
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        m_finder->Announce("mid", "10.0.0.5", kSourceWsd);
        m_finder->EndRound();
        QTest::qWait(FoundMachinesFeed::kPauseMs + 200);
        QCOMPARE(m_finder->rounds, 1);  // closed: no new round

        QTest::keyClick(edit, Qt::Key_Down);
        QVERIFY(Open(edit));
        QCOMPARE(m_finder->rounds, 2);  // opening starts one
        QTest::keyClick(Popup(edit), Qt::Key_Down);
        QCOMPARE(Current(edit), QStringLiteral("mid (WS-Discovery)"));
        m_finder->Announce("aardvark", "10.0.0.6", kSourceMdns);
        m_finder->Announce("zulu", "10.0.0.7", kSourceWsd);
        QVERIFY(Open(edit));
        QCOMPARE(Entries(edit), (QStringList{"FILESERVER", "aardvark (mDNS)", "mid (WS-Discovery)",
                                             "zulu (WS-Discovery)"}));
        QCOMPARE(Current(edit), QStringLiteral("mid (WS-Discovery)"));

        m_finder->EndRound();
        QCOMPARE(m_finder->rounds, 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_finder->rounds, 3, FoundMachinesFeed::kPauseMs * 3);
        m_finder->EndRound();
        QTRY_COMPARE_WITH_TIMEOUT(m_finder->rounds, 4, FoundMachinesFeed::kPauseMs * 3);

        QTest::keyClick(Popup(edit), Qt::Key_Escape);
        QVERIFY(!Open(edit));
        m_finder->EndRound();
        QTest::qWait(FoundMachinesFeed::kPauseMs + 200);
        QCOMPARE(m_finder->rounds, 4);
        QVERIFY(dlg->isVisible());
    }

    // Answers arriving between aiming at a found machine and picking it:
    // Return picks the current entry, which stays that machine; a click
    // pressed before an answer and released after it picks the machine
    // pressed, and the list shows the answer afterwards.
    void pickWhileAnswersArrive_data()
    {
        QTest::addColumn<bool>("click");
        QTest::addColumn<QString>("name");     // announced between aim and pick
        QTest::addColumn<QString>("address");  // ... at this address
        QTest::addColumn<unsigned>("source");  // ... by this source
        QTest::addColumn<QString>("shown");    // the list's entry for it afterwards
        const struct {
            const char* what;
            const char* name;
            const char* address;
            unsigned source;
            const char* shown;
        } changes[] = {
            {"nothing", "", "", 0, "mid (WS-Discovery)"},
            {"a machine after it", "zeta", "10.0.0.9", kSourceWsd, "zeta (WS-Discovery)"},
            {"a machine before it", "aardvark", "10.0.0.6", kSourceMdns, "aardvark (mDNS)"},
            {"a new address of it", "mid", "10.0.0.15", kSourceWsd, "mid (WS-Discovery)"},
            {"a new source of it", "MID.local", "10.0.0.5", kSourceMdns,
             "mid (WS-Discovery, mDNS)"},
        };
        for (bool click : {false, true})
            for (const auto& c : changes)
                QTest::addRow("%s, %s", click ? "click" : "Return", c.what)
                    << click << c.name << c.address << c.source << c.shown;
    }

    void pickWhileAnswersArrive()
    {
        QFETCH(bool, click);
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(unsigned, source);
        QFETCH(QString, shown);
        m_source->servers[u"MID"] = {Share("middata")};
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        QSignalSpy chosen(edit, &MachineEdit::machineChosen);
        // The list as the pick puts the name in the field, before the
        // listing makes the machine a recent one.
        QStringList atPick, tipsAtPick;
        connect(edit, &QLineEdit::textChanged, this, [&](const QString& text) {
            if (text == QLatin1String("MID") && atPick.isEmpty()) {
                atPick = Entries(edit);
                tipsAtPick = Entries(edit, Qt::ToolTipRole);
            }
        });
        m_finder->Announce("kilo", "10.0.0.4", kSourceWsd);
        m_finder->Announce("mid", "10.0.0.5", kSourceWsd);
        m_finder->Announce("yankee", "10.0.0.8", kSourceWsd);
        QTest::keyClick(edit, Qt::Key_Down);
        QVERIFY(Open(edit));
        QWindow* list = Popup(edit)->window()->windowHandle();
        QVERIFY(list);
        while (Current(edit) != QLatin1String("mid (WS-Discovery)") &&
               Popup(edit)->currentIndex().row() < 3)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(Current(edit), QStringLiteral("mid (WS-Discovery)"));
        const size_t calls = m_source->calls.size();

        const auto announce = [&] {
            if (!name.isEmpty())
                m_finder->Announce(qPrintable(name), qPrintable(address), source);
        };
        if (click) {
            const QPoint at = RowCentre(edit, RowOf(edit, QStringLiteral("mid (WS-Discovery)")));
            QTest::mousePress(list, Qt::LeftButton, {}, at);
            announce();
            QTest::mouseRelease(list, Qt::LeftButton, {}, at);
        } else {
            announce();
            QVERIFY(Open(edit));
            QCOMPARE(Current(edit).left(5), QStringLiteral("mid ("));
            QTest::keyClick(list, Qt::Key_Return);
        }
        QVERIFY(!Open(edit));
        QCOMPARE(edit->text(), QStringLiteral("MID"));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(m_source->calls.size(), calls + 1);
        QCOMPARE(m_source->calls.back().server, std::u16string(u"MID"));
        QCOMPARE(dlg->m_list->GetRow(0)->text(kNameColumn), QStringLiteral("middata"));
        // What arrived was in the list when the pick was made.
        const int row = int(atPick.indexOf(shown));
        QVERIFY2(row >= 0, qPrintable(atPick.join(u'|')));
        QVERIFY2(tipsAtPick[row].contains(address), qPrintable(tipsAtPick[row]));
        // Picked, it is a recent machine.
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(Entries(edit).value(0), QStringLiteral("MID"));
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(!Open(edit));
    }

    // Escape in the open list, sent to its window as the window system
    // would, closes the list and nothing else: the field keeps its text,
    // nothing is listed, the dialog stays. The next Escape closes the dialog.
    void escapeClosesOnlyTheList_data()
    {
        QTest::addColumn<bool>("recent");                 // the local machine was listed
        QTest::addColumn<bool>("found");                  // a machine was found
        QTest::addColumn<Qt::KeyboardModifiers>("mods");  // of the Down that opens
        const struct {
            const char* what;
            bool recent;
            bool found;
        } lists[] = {{"recent", true, false},
                     {"recent and found", true, true},
                     {"found", false, true},
                     {"searching line", false, false}};
        for (const auto& l : lists) {
            QTest::addRow("%s, Down", l.what) << l.recent << l.found << Qt::KeyboardModifiers();
            QTest::addRow("%s, Alt+Down", l.what)
                << l.recent << l.found << Qt::KeyboardModifiers(Qt::AltModifier);
        }
    }

    void escapeClosesOnlyTheList()
    {
        QFETCH(bool, recent);
        QFETCH(bool, found);
        QFETCH(Qt::KeyboardModifiers, mods);
        if (!recent)
            m_source->hostName.reset();
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        QSignalSpy chosen(edit, &MachineEdit::machineChosen);
        if (found)
            m_finder->Announce("alpha.local", "169.254.10.1", kSourceMdns);
        const QString text = edit->text();
        const size_t calls = m_source->calls.size();
        QTest::keyClick(dlg->windowHandle(), Qt::Key_Down, mods);
        QVERIFY(Open(edit));
        QTest::keyClick(Popup(edit)->window()->windowHandle(), Qt::Key_Escape);
        QVERIFY(!Open(edit));
        QVERIFY(dlg->isVisible());
        QCOMPARE(edit->text(), text);
        QCOMPARE(m_source->calls.size(), calls);
        QCOMPARE(chosen.count(), 0);
        QTest::keyClick(dlg->windowHandle(), Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
    }

    // While nothing has been found and nothing was listed, Down and
    // Alt+Down open the list with one line saying that the search runs,
    // and opening it starts a round. The line cannot be picked: Return,
    // Enter, a click on it, or an arrow key then Return leave the field as
    // it was, list nothing, pick nothing and leave the list open and the
    // dialog up; Escape then closes the list only.
    void searchingLineCannotBePicked_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("mods");  // of the Down that opens
        QTest::addColumn<QString>("press");               // on the line
        for (const char* press : {"Return", "Enter", "click", "Down, Return", "Up, Return"}) {
            QTest::addRow("Down, %s", press) << Qt::KeyboardModifiers() << QString(press);
            QTest::addRow("Alt+Down, %s", press)
                << Qt::KeyboardModifiers(Qt::AltModifier) << QString(press);
        }
    }

    void searchingLineCannotBePicked()
    {
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(QString, press);
        m_source->hostName.reset();
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        QTest::keyClicks(edit, "typed");
        QSignalSpy chosen(edit, &MachineEdit::machineChosen);
        const size_t calls = m_source->calls.size();
        m_finder->EndRound();
        QTest::keyClick(dlg->windowHandle(), Qt::Key_Down, mods);
        QVERIFY(Open(edit));
        QCOMPARE(m_finder->rounds, 2);
        QCOMPARE(Entries(edit), QStringList{kSearching});
        QVERIFY(!Popup(edit)->currentIndex().isValid());
        QWindow* list = Popup(edit)->window()->windowHandle();
        if (press == QLatin1String("click")) {
            QTest::mouseClick(list, Qt::LeftButton, {}, RowCentre(edit, 0));
        } else {
            const std::pair<const char*, Qt::Key> keys[] = {{"Down", Qt::Key_Down},
                                                            {"Up", Qt::Key_Up},
                                                            {"Enter", Qt::Key_Enter},
                                                            {"Return", Qt::Key_Return}};
            for (const QString& name : press.split(QStringLiteral(", ")))
                for (const auto& [keyName, key] : keys)
                    if (name == QLatin1String(keyName))
                        QTest::keyClick(list, key);
        }
        QVERIFY(Open(edit));
        QVERIFY(!Popup(edit)->currentIndex().isValid());
        QVERIFY(dlg->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("TYPED"));
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(m_source->calls.size(), calls);
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(!Open(edit));
        QVERIFY(dlg->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("TYPED"));
    }

    // Machines that arrive while the searching line shows replace it; the
    // first becomes current, as when the list opens with them, and answers
    // that follow leave it current. Return picks it.
    void machinesReplaceTheSearchingLine()
    {
        m_source->hostName.reset();
        m_source->servers[u"MID"] = {Share("middata")};
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        QSignalSpy chosen(edit, &MachineEdit::machineChosen);
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(Entries(edit), QStringList{kSearching});
        m_finder->Announce("mid", "10.0.0.5", kSourceWsd);
        QVERIFY(Open(edit));
        QCOMPARE(Entries(edit), QStringList{"mid (WS-Discovery)"});
        QCOMPARE(Current(edit), QStringLiteral("mid (WS-Discovery)"));
        m_finder->Announce("aardvark", "10.0.0.6", kSourceWsd);
        m_finder->Announce("zulu", "10.0.0.7", kSourceWsd);
        QCOMPARE(Entries(edit), (QStringList{"aardvark (WS-Discovery)", "mid (WS-Discovery)",
                                             "zulu (WS-Discovery)"}));
        QCOMPARE(Current(edit), QStringLiteral("mid (WS-Discovery)"));
        QTest::keyClick(Popup(edit)->window()->windowHandle(), Qt::Key_Return);
        QVERIFY(!Open(edit));
        QCOMPARE(edit->text(), QStringLiteral("MID"));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(m_source->calls.back().server, std::u16string(u"MID"));
        QVERIFY(dlg->isVisible());
    }

    // With found machines in the closed list, Enter and F5 still list what
    // the field says, and Escape closes the dialog.
    void closedListLeavesTheKeysAlone()
    {
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        m_finder->Announce("alpha.local", "169.254.10.1", kSourceMdns);
        edit->selectAll();
        QTest::keyClicks(edit, "other");
        const size_t calls = m_source->calls.size();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(m_source->calls.size(), calls + 1);
        QCOMPARE(m_source->calls.back().server, std::u16string(u"OTHER"));
        QVERIFY(!Open(edit));
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
    }
};

QTEST_MAIN(FoundMachinesListTest)
#include "FoundMachinesListTest.moc"
