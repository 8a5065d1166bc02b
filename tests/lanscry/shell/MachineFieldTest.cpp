// SPDX-License-Identifier: GPL-3.0-or-later
// The Machine field's room for the names users type, and its list of the
// machines listed in this run.
#include "testsupport/LanscryDlgFixture.h"

#include "lanscry/LanscryApp.h"
#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/MachineEdit.h"
#include "lanscry/ShareRow.h"
#include "testsupport/SameMachineCases.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

using lanscry_test::Edit;
using lanscry_test::Refresh;

// Types `text` over the field's contents and presses Enter.
void List(CLanscryDlg& dlg, const QString& text)
{
    MachineEdit* edit = Edit(dlg);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

QStringList PopupEntries(MachineEdit* edit)
{
    QStringList out;
    auto* view = qobject_cast<QAbstractItemView*>(edit->RecentMachinesPopup());
    if (!view || !view->model())
        return out;
    for (int i = 0; i < view->model()->rowCount(); ++i)
        out << view->model()->index(i, 0).data().toString();
    return out;
}

bool PopupOpen(MachineEdit* edit)
{
    return edit->RecentMachinesPopup() && edit->RecentMachinesPopup()->isVisible();
}

}  // namespace

class MachineFieldTest : public QObject, LanscryDlgFixture {
    Q_OBJECT

private slots:
    void init()
    {
        NewSource();
        m_source->servers[u"FILESERVER"] = {Share("public"), Share("IPC$", 0x80000003u)};
    }

    void cleanup() { CheckNothingLeft(); }

    // Every form fits whole, typed or pasted, its letters upper-cased; a
    // longer text is cut at the limit.
    void roomForEveryForm_data()
    {
        QTest::addColumn<QString>("text");
        const QString host253 = QString(249, u'h') + QStringLiteral(".org");
        QTest::newRow("docs' example") << "fileserver.example.org";
        QTest::newRow("ipv6") << "fe80:0000:0000:0000:0202:b3ff:fe1e:8329";
        QTest::newRow("bracketed ipv6 url") << "smb://[fe80::202:b3ff:fe1e:8329]/public";
        QTest::newRow("unc") << "\\\\fileserver.example.org\\public\\dir";
        QTest::newRow("samba's") << "//fileserver/public";
        QTest::newRow("blanks") << "   fileserver   ";
        QTest::newRow("253-character host") << host253;
        QTest::newRow("253-character host url")
            << QStringLiteral("smb://user@[") + host253 + QStringLiteral("]:445/") +
                   QString(80, u's') + QStringLiteral("/dir/sub");
    }

    void roomForEveryForm()
    {
        QFETCH(QString, text);
        QVERIFY(text.size() <= CLanscryDlg::kMachineLimit);
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        QCOMPARE(edit->GetLimitText(), CLanscryDlg::kMachineLimit);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QCOMPARE(edit->text(), text.toUpper());  // kept as typed, not reduced to the host
        QCOMPARE(dlg->m_machine, text.toUpper());
        edit->selectAll();
        QGuiApplication::clipboard()->setText(text);
        edit->paste();
        QCOMPARE(edit->text(), text.toUpper());
    }

    void longerTextIsCut()
    {
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        edit->selectAll();
        QGuiApplication::clipboard()->setText(QString(CLanscryDlg::kMachineLimit + 40, u'a'));
        edit->paste();
        QCOMPARE(edit->text(), QString(CLanscryDlg::kMachineLimit, u'A'));
        QTest::keyClick(edit, Qt::Key_B);
        QCOMPARE(edit->text().size(), CLanscryDlg::kMachineLimit);
    }

    // Machines listed with records come first in the list, once each, at
    // most ten; a failed listing adds nothing; nothing is written anywhere.
    void recentMachinesOfThisRun()
    {
        m_source->servers[u"\\\\OTHER\\X"] = {Share("data")};
        m_source->servers[u"OTHER"] = {Share("data")};
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        QCOMPARE(edit->GetRecentMachines(), QStringList{"FILESERVER"});  // the first fill

        List(*dlg, QStringLiteral("nowhere"));  // refused: no record
        QCOMPARE(edit->GetRecentMachines(), QStringList{"FILESERVER"});
        List(*dlg, QStringLiteral("\\\\other\\x"));
        QCOMPARE(edit->GetRecentMachines(), (QStringList{"OTHER", "FILESERVER"}));
        List(*dlg, QStringLiteral("fileserver"));
        List(*dlg, QStringLiteral("other"));
        QCOMPARE(edit->GetRecentMachines(), (QStringList{"OTHER", "FILESERVER"}));

        for (int i = 0; i < 11; ++i) {
            const QString name = QStringLiteral("HOST%1").arg(i);
            m_source->servers[name.toStdU16String()] = {Share("x")};
            List(*dlg, name);
        }
        const QStringList recent = edit->GetRecentMachines();
        QCOMPARE(recent.size(), 10);
        QCOMPARE(recent.first(), QStringLiteral("HOST10"));
        QCOMPARE(recent.last(), QStringLiteral("HOST1"));

        // A new dialog of the same run starts without them.
        auto second = Shown();
        QCOMPARE(Edit(*second)->GetRecentMachines(), QStringList{"FILESERVER"});
    }

    // A found machine that is a recent one (the same MachineKey) is listed
    // once, as recent; any other is a row of its own after the recent ones.
    void foundMachineThatIsRecentIsOneRow()
    {
        for (const SameMachineCase& c : kSameMachineCases) {
            const QString recent = QString::fromUtf8(c.a);
            const QString found = QString::fromUtf8(c.b);
            MachineEdit edit;
            edit.SetRecentMachines({recent});
            edit.SetFoundMachines({{found, QStringLiteral("mDNS"), QStringLiteral("10.0.0.5")}});
            const QStringList want = c.same
                                         ? QStringList{recent}
                                         : QStringList{recent, found + QStringLiteral(" (mDNS)")};
            const QStringList rows = PopupEntries(&edit);
            QVERIFY2(rows == want, qPrintable(QStringLiteral("%1 / %2 (%3): %4")
                                                  .arg(recent, found, QString::fromUtf8(c.why),
                                                       rows.join(QStringLiteral(" | ")))));
        }
    }

    // Down and Alt+Down open the list; it never opens while typing; Escape
    // and Enter in the open list close it and do nothing else.
    void downOpensTheList()
    {
        m_source->servers[u"OTHER"] = {Share("data")};
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        List(*dlg, QStringLiteral("other"));
        edit->selectAll();
        QTest::keyClicks(edit, "F");  // a prefix of a recent machine
        QVERIFY(!PopupOpen(edit));

        for (Qt::KeyboardModifiers mods :
             {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::AltModifier)}) {
            QTest::keyClick(edit, Qt::Key_Down, mods);
            QVERIFY(PopupOpen(edit));
            QCOMPARE(PopupEntries(edit), (QStringList{"OTHER", "FILESERVER"}));
            const size_t calls = m_source->calls.size();
            QTest::keyClick(edit->RecentMachinesPopup(), Qt::Key_Escape);
            QVERIFY(!PopupOpen(edit));
            QVERIFY(dlg->isVisible());
            QCOMPARE(m_source->calls.size(), calls);
            QCOMPARE(edit->text(), QStringLiteral("F"));
        }

        // Picking an entry puts it in the field and lists it, as Refresh
        // does; Enter then lists it again.
        QTest::keyClick(edit, Qt::Key_Down);
        QWidget* popup = edit->RecentMachinesPopup();
        QTest::keyClick(popup, Qt::Key_Down);  // OTHER is current; FILESERVER
        size_t calls = m_source->calls.size();
        QTest::keyClick(popup, Qt::Key_Return);
        QVERIFY(!PopupOpen(edit));
        QCOMPARE(edit->text(), QStringLiteral("FILESERVER"));
        QCOMPARE(dlg->m_machine, QStringLiteral("FILESERVER"));
        QVERIFY(m_source->calls.size() > calls);
        QCOMPARE(m_source->calls.back().server, std::u16string(u"FILESERVER"));
        calls = m_source->calls.size();
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(m_source->calls.size() > calls);
        QCOMPARE(m_source->calls.back().server, std::u16string(u"FILESERVER"));
        // The pick is an edit: undo brings back what was there.
        edit->undo();
        QCOMPARE(edit->text(), QStringLiteral("F"));

        // With no machine listed yet, Down opens nothing.
        m_source->hostName.reset();
        auto bare = Shown();
        QTest::keyClick(Edit(*bare), Qt::Key_Down);
        QVERIFY(!PopupOpen(Edit(*bare)));
    }

    // A click that comes in the same turn of the event loop as an answer
    // (a machine listed after the one clicked, or a new address of it)
    // picks the row under the pointer, also when the list is scrolled: the
    // view has not laid the changed rows out yet when the press arrives.
    void clickRightAfterAnAnswerPicks()
    {
        const auto found = [](int n, const QString& address) {
            QList<FoundMachineEntry> machines;
            for (int i = 0; i < n; ++i)
                machines.append({QStringLiteral("m%1").arg(i, 2, 10, QChar(u'0')),
                                 QStringLiteral("mDNS"),
                                 i == 9 ? address : QStringLiteral("10.0.0.%1").arg(i)});
            return machines;
        };
        struct Case {
            const char* why;
            int before, after;
            const char* address;
        } const cases[] = {
            {"a machine listed after it", 12, 13, "10.0.0.9"},
            {"many machines listed after it", 12, 60, "10.0.0.9"},
            {"a new address of it", 12, 12, "10.0.0.99"},
        };
        for (const Case& c : cases) {
            QWidget window;
            auto* edit = new MachineEdit(&window);
            window.resize(300, 60);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            edit->setFocus();
            edit->SetFoundMachines(found(c.before, QStringLiteral("10.0.0.9")));
            QTest::keyClick(edit, Qt::Key_Down);
            QVERIFY(PopupOpen(edit));
            auto* view = qobject_cast<QAbstractItemView*>(edit->RecentMachinesPopup());
            QVERIFY(QTest::qWaitForWindowExposed(view));
            for (int i = 0; i < 9; ++i)  // m09, scrolled into view
                QTest::keyClick(view, Qt::Key_Down);
            QCOMPARE(view->currentIndex().row(), 9);
            const QPoint at = view->visualRect(view->currentIndex()).center();
            QVERIFY(view->viewport()->rect().contains(at));
            edit->SetFoundMachines(found(c.after, QString::fromLatin1(c.address)));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QVERIFY2(!PopupOpen(edit) && edit->text() == QStringLiteral("M09"),
                     qPrintable(QStringLiteral("%1: open %2, field '%3'")
                                    .arg(QString::fromLatin1(c.why))
                                    .arg(PopupOpen(edit))
                                    .arg(edit->text())));
        }
    }

    // The open list keeps the keys it moves with, picks and closes with;
    // the others, sent to its window as the window system would, go to the
    // field: typed letters upper-cased, Backspace, Home. Tab moves the
    // focus on and closes the list, picking nothing.
    void openListPassesOtherKeysToTheField()
    {
        auto dlg = Shown();
        MachineEdit* edit = Edit(*dlg);
        edit->SetWindowText(QString());
        QTest::keyClick(edit, Qt::Key_Down);
        QVERIFY(PopupOpen(edit));
        QWindow* list = edit->RecentMachinesPopup()->windowHandle();
        const size_t calls = m_source->calls.size();
        for (char c : {'a', 'b', 'c'})
            QTest::keyClick(list, c);
        QTest::keyClick(list, Qt::Key_Backspace);
        QTest::keyClick(list, Qt::Key_Home);
        QTest::keyClick(list, 'x');
        QVERIFY(PopupOpen(edit));
        QCOMPARE(edit->text(), QStringLiteral("XAB"));
        QCOMPARE(m_source->calls.size(), calls);
        QTest::keyClick(list, Qt::Key_Tab);
        QVERIFY(!PopupOpen(edit));
        QVERIFY(Refresh(*dlg)->hasFocus());
        QCOMPARE(edit->text(), QStringLiteral("XAB"));
        QCOMPARE(m_source->calls.size(), calls);
        QVERIFY(dlg->isVisible());
    }

    // While the list is closed, Enter refreshes, F5 refreshes and Escape
    // closes the dialog, as before.
    void closedListLeavesTheKeysAlone()
    {
        CLanscryApp app;
        size_t afterEnter = 0;
        size_t afterF5 = 0;
        bool popupWasOpen = true;
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CLanscryDlg*>(QApplication::activeModalWidget());
            if (!dlg || !QTest::qWaitForWindowActive(dlg))
                return;
            timer->stop();
            MachineEdit* edit = Edit(*dlg);
            QTest::keyClick(edit, Qt::Key_Down);
            QTest::keyClick(edit->RecentMachinesPopup(), Qt::Key_Escape);
            popupWasOpen = PopupOpen(edit);
            const size_t start = m_source->calls.size();
            QTest::keyClick(edit, Qt::Key_Return);
            afterEnter = m_source->calls.size() - start;
            QTest::keyClick(edit, Qt::Key_F5);
            afterF5 = m_source->calls.size() - start - afterEnter;
            QTest::keyClick(edit, Qt::Key_Escape);
        });
        timer->start(20);
        QCOMPARE(app.InitInstance(*m_source), false);
        delete timer;
        QVERIFY(!popupWasOpen);
        QCOMPARE(afterEnter, size_t(1));
        QCOMPARE(afterF5, size_t(1));
    }
};

QTEST_MAIN(MachineFieldTest)
#include "MachineFieldTest.moc"
