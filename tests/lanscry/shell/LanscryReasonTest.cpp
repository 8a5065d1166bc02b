// SPDX-License-Identifier: GPL-3.0-or-later
// The line that says why Lanscry's list is empty or ended early, on the
// offscreen platform over a scripted share source: its text for each cause,
// where it is drawn (in the viewport, below the rows, reachable by scrolling)
// and that it is no row (not counted, selected, sorted or copied); after a
// Connect As, the user it names and what Remember saved.
#include "testsupport/LanscryDlgFixture.h"

#include "lanscry/ConnectAsDlg.h"
#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/MachineEdit.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/ShareRow.h"
#include "lanscry/SortHeader.h"
#include "shares/CompareShares.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

using lanscry_test::List;

// Pixels inside `area` of the viewport that differ from the list's
// background: the ink of text or rows drawn there.
int InkIn(ShareListCtrl* list, const QRect& area)
{
    // Converted to RGB32 so that each pixel() call reads one fixed 32-bit layout, whatever format
    // the grab came in.
    const QImage shot = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The top byte of an RGB32 pixel is no part of the colour, so it is masked off here and in the
    // loop; only red, green and blue are compared.
    const QRgb base = list->palette().color(QPalette::Base).rgb() & 0xFFFFFFu;
    // Callers pass areas that run past the bottom of the viewport, and pixel() must not be asked
    // for a point outside the image. An area wholly outside becomes empty, the loops do not run
    // and the ink is 0.
    const QRect inside = area.intersected(shot.rect());
    int ink = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ink += (shot.pixel(x, y) & 0xFFFFFFu) != base;
    return ink;
}

QRect LastRowRect(ShareListCtrl* list)
{
    // Needs at least one row, as the index would be -1 on an empty list. The row is the last by
    // position, so after a sort it is whichever share stands at the bottom. The result is in
    // viewport coordinates, like NoteRect() and the areas InkIn() takes.
    return list->visualItemRect(list->topLevelItem(list->GetItemCount() - 1));
}

std::vector<ScriptedRecord> Shares(int count)
{
    // Counting from 1000 keeps the names at one length, so their text order is the order they were
    // built in: Shares(3) gives share1000, share1001 and share1002. The third argument also
    // differs for each record.
    std::vector<ScriptedRecord> shares;
    for (int i = 0; i < count; ++i)
        shares.push_back(Share("share" + std::to_string(1000 + i), 0, std::uint32_t(i)));
    return shares;
}

// A saved-login store that can save: it finds nothing, notes what it is
// asked to save, and refuses with `refusal` when that is set.
class ScriptedStore final : public SavedLoginStore {
public:
    // Empty means that Store() accepts.
    std::string refusal;
    QStringList saved;  // "server user password"

    // Ready even when a refusal is set, so the refusal first shows when Store() is called.
    SecretServiceStatus Status() override { return {SecretServiceState::Ready, {}}; }
    // With nothing found, a login in these tests can only come from what is typed into Connect As.
    SavedLoginLookup Lookup(const std::string&) override { return {}; }
    // A refusal returns before anything is added to the saved list, so that list holds accepted
    // logins only.
    bool Store(const std::string& server, const Login& login, std::string& reason) override
    {
        if (!refusal.empty()) {
            reason = refusal;
            return false;
        }
        // The domain is left out of the entry, which is why the expected text is "FILESERVER alice
        // right" although WORKGROUP was typed as well.
        saved << QString::fromStdString(server + " " + login.user + " " +
                                        std::string(login.password.view()));
        return true;
    }
    bool Forget(const std::string&, const std::string&, bool&, std::string&) override
    {
        return false;
    }
};

}  // namespace

// Each test scripts m_source first and then shows a dialog over it, because the first fill has
// already run when Shown() returns. The dialog is a local of the test, so it is gone before
// cleanup() runs.
class LanscryReasonTest : public QObject, LanscryDlgFixture {
    Q_OBJECT

    std::unique_ptr<CLanscryDlg> Shown() { return LanscryDlgFixture::Shown(Until::Exposed); }

private slots:
    // Runs before every data row too, so a failure, a batch size or a list of logins set by one
    // row does not reach the next.
    void init() { NewSource(); }

    void cleanup() { CheckNothingLeft(); }

    void anEmptyListSaysWhy_data()
    {
        // The cause travels as an int and is cast back in the test, so the enum itself need not be
        // a test data type.
        QTest::addColumn<int>("cause");
        // True leaves FILESERVER unknown to the source, so the listing fails; false gives it an
        // empty share list, so the listing succeeds with no rows.
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("note");
        const auto row = [](const char* tag, ShareCause cause, const char* note) {
            QTest::newRow(tag) << int(cause) << true << QString::fromUtf8(note);
        };
        row("name", ShareCause::NameNotFound,
            "No shares: the machine's name does not resolve to an address.");
        row("refused", ShareCause::ConnectionRefused,
            "No shares: the machine refused the connection (nothing listens for SMB there).");
        row("route", ShareCause::NoRoute, "No shares: there is no route to the machine.");
        row("answer", ShareCause::NoAnswer, "No shares: the machine did not answer.");
        row("cut", ShareCause::ConnectionCut, "No shares: the machine cut the connection.");
        // This cause and the next are the two in the table that a login can mend, and only their
        // notes end with the way to Connect As.
        row("denied", ShareCause::AccessDenied,
            "No shares: the machine refused to list its shares (access denied). To log on, "
            "choose Connect As... in the context menu.");
        row("logon", ShareCause::LogonFailure,
            "No shares: the machine refused the logon (a wrong user name or password, or a "
            "Kerberos ticket it does not take). To log on, choose Connect As... in the context "
            "menu.");
        row("start", ShareCause::ClientNotStarted,
            "No shares: the Samba client library did not start (it needs /etc/samba/smb.conf, "
            "from the package samba-common).");
        // The one note that carries a number. Neither this table nor the test body sets 53, so it
        // has to be the status the scripted source returns; a change there breaks this row.
        row("unknown", ShareCause::Unknown, "No shares: the listing failed (status 53).");
        // A listing that succeeds with nothing in it gets the bare words, without a colon or a
        // reason.
        QTest::newRow("none") << int(ShareCause::None) << false << QStringLiteral("No shares");
    }

    void anEmptyListSaysWhy()
    {
        QFETCH(int, cause);
        QFETCH(bool, fails);
        QFETCH(QString, note);
        if (!fails)
            m_source->servers[u"FILESERVER"] = {};
        // The status text NT_STATUS_X appears in none of the expected notes, so the wording has to
        // follow from the cause.
        m_source->failure = {ShareCause(cause), "NT_STATUS_X", false};
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);
        QCOMPARE(list->GetItemCount(), 0);
        QCOMPARE(list->Note(), note);
        // Drawn at the top of the empty viewport, within its width, and
        // nothing else is drawn there.
        const QRect rect = list->NoteRect();
        QVERIFY(!rect.isEmpty());
        QVERIFY2(list->viewport()->rect().contains(rect), qPrintable(note));
        // The floor of 20 pixels only tells drawn text from a blank area; it does not measure the
        // text.
        QVERIFY(InkIn(list, rect) > 20);
        // Starts just under the note and is a whole viewport high; InkIn() cuts off what lies
        // beyond the edge.
        QCOMPARE(InkIn(list, QRect(0, rect.bottom() + 2, list->viewport()->width(),
                                   list->viewport()->height())),
                 0);
        // Not a row: nothing to select or copy.
        list->setFocus();
        // On a list with rows these keys would make one current and select it, so they would show
        // a note that had been added as an item.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_End);
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(dlg->SelectedRowText(), QString());
        QVERIFY(!dlg->ListText().contains(note));
    }

    void aWholeListHasNoNoteAndARefreshClearsOne()
    {
        m_source->servers[u"FILESERVER"] = Shares(3);
        // Set although FILESERVER lists in full: a whole list must ignore it. It takes effect
        // below, when the machine asked for is one the source does not know.
        m_source->failure = {ShareCause::ConnectionCut, "", false};
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);
        QCOMPARE(list->GetItemCount(), 3);
        QCOMPARE(list->Note(), QString());
        QVERIFY(list->NoteRect().isEmpty());
        const QRect below(0, LastRowRect(list).bottom() + 1, list->viewport()->width(),
                          list->viewport()->height());
        QCOMPARE(InkIn(list, below), 0);

        // NOWHERE is not among the source's servers, so this fill fails. The note then starts with
        // "No shares", not "The list is incomplete", so the three earlier rows must be gone by the
        // time it is worded.
        dlg->m_machine = QStringLiteral("NOWHERE");
        dlg->FillList();
        QCOMPARE(list->Note(), QStringLiteral("No shares: the machine cut the connection."));
        dlg->m_machine = QStringLiteral("FILESERVER");
        dlg->FillList();
        QCOMPARE(list->Note(), QString());
        QCOMPARE(list->GetItemCount(), 3);
    }

    void aListThatEndedEarlyKeepsItsRowsWithTheNoteBelow()
    {
        // Batches of two; the call for the fifth record fails.
        m_source->servers[u"FILESERVER"] = Shares(8);
        // Counted from zero: records 0 to 3 arrive in two calls and the call starting at 4 fails,
        // so four of the eight shares are listed.
        m_source->failFrom = 4;
        m_source->failure = {ShareCause::ConnectionCut, "NT_STATUS_CONNECTION_RESET", false};
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);
        QCOMPARE(list->GetItemCount(), 4);
        // With rows present the same cause gets another opening: "The list is incomplete" in place
        // of "No shares".
        const QString note =
            QStringLiteral("The list is incomplete: the machine cut the connection.");
        QCOMPARE(list->Note(), note);
        const QRect rect = list->NoteRect();
        QVERIFY(rect.top() > LastRowRect(list).bottom());
        QVERIFY(list->viewport()->rect().contains(rect));
        QVERIFY(InkIn(list, rect) > 20);
        // Between the last row and the note nothing is drawn.
        QCOMPARE(InkIn(list, QRect(0, LastRowRect(list).bottom() + 1, list->viewport()->width(),
                                   rect.top() - LastRowRect(list).bottom() - 1)),
                 0);

        // Sorting moves rows, never the note; it stays below them.
        const int headerY = list->GetHeaderCtrl()->height() / 2;
        // Five pixels in from the section's left edge, to land inside the Users column.
        // sectionPosition() does not count sideways scrolling, so this holds while the header is
        // unscrolled.
        QTest::mouseClick(
            list->GetHeaderCtrl()->viewport(), Qt::LeftButton, {},
            QPoint(list->GetHeaderCtrl()->sectionPosition(kUsersColumn) + 5, headerY));
        // The arrow has moved from Name to Users, which shows that the click did sort; without
        // this the checks on the note could pass with no sort at all.
        QCOMPARE(list->GetHeaderCtrl()->GetItemBitmap(kUsersColumn).id, IDB_SORT_ASCENDING);
        QCOMPARE(list->GetHeaderCtrl()->GetItemBitmap(kNameColumn).id, 0);
        QCOMPARE(list->GetItemCount(), 4);
        QCOMPARE(list->Note(), note);
        QVERIFY(list->NoteRect().top() > LastRowRect(list).bottom());

        // The keyboard reaches the last row and no further; copying takes
        // rows only.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);  // the first key only makes a row current
        QTest::keyClick(list, Qt::Key_End);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentItem(), list->topLevelItem(3));
        QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem*>{list->topLevelItem(3)});
        QVERIFY(!dlg->ListText().contains(note));
        // Five line ends for four rows; a copied note would add another.
        QCOMPARE(dlg->ListText().count(u'\n'), 5);
        // A click on the note selects nothing.
        list->clearSelection();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QVERIFY(list->selectedItems().isEmpty());
    }

    void theBoundEndsTheList()
    {
        m_source->servers[u"FILESERVER"] = Shares(7);
        // Built by hand because Shown() would start the first fill before the limit could be set.
        auto dlg = std::make_unique<CLanscryDlg>(*m_source);
        dlg->m_shareLimit = 3;
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        // The source hands out two records a call, so the limit of 3 falls inside the second
        // batch: that batch is cut short, not taken whole.
        QCOMPARE(List(*dlg)->GetItemCount(), 3);
        QCOMPARE(List(*dlg)->Note(),
                 QStringLiteral("The list is incomplete: the server sent too many shares."));
    }

    void aLoginFromConnectAs_data()
    {
        QTest::addColumn<QString>("password");  // "right" lists, others are refused
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("refusal");  // the store's, or none
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("saved");
        // Shared by both refused rows, as Remember must not change the note. The user appears as
        // domain, backslash and name, put together from two fields of the dialog.
        const QString logon = QStringLiteral(
            "No shares: the machine refused the logon (a wrong user name or password, or a "
            "Kerberos ticket it does not take), for the user WORKGROUP\\alice. To log on, "
            "choose Connect As... in the context menu.");
        QTest::newRow("refused: the user named")
            << "wrong" << false << "" << logon << QStringList{};
        QTest::newRow("refused, Remember: nothing saved")
            << "wrong" << true << "" << logon << QStringList{};
        QTest::newRow("listed, Remember: saved") << "right" << true << ""
                                                 << "" << QStringList{"FILESERVER alice right"};
        QTest::newRow("listed, not remembered") << "right" << false << ""
                                                << "" << QStringList{};
        // The listing itself succeeds here, so the row stays and the note carries the store's
        // reason, word for word.
        QTest::newRow("listed, Remember, the store refuses: its reason")
            << "right" << true << "the keyring is locked"
            << "the keyring is locked" << QStringList{};
    }

    // Connect As on the machine in the field: the login is presented alone,
    // a refusal names its user, and Remember saves a login the machine took.
    void aLoginFromConnectAs()
    {
        QFETCH(QString, password);
        QFETCH(bool, remember);
        QFETCH(QString, refusal);
        QFETCH(QString, note);
        QFETCH(QStringList, saved);
        // The answer function needs the source it is passed to, which does not exist yet. It
        // captures this pointer by reference and so sees the address assigned after construction.
        ScriptedShareSource* server = nullptr;
        m_source = std::make_unique<ScriptedShareSource>(
            [&server](std::size_t, std::uint32_t) -> ScriptedAnswer {
                // The last entry is the login in force for this call, and an entry without a value
                // means none was given. The list must not be empty at this point.
                const std::optional<Login>& login = server->logins.back();
                if (login && login->password.view() == "right")
                    return {NERR_Success, {Share("private")}};
                // The cause has to be in place before the failing status is returned, since the
                // note is worded from it.
                server->failure = {ShareCause::LogonFailure, "NT_STATUS_LOGON_FAILURE"};
                return {1326, {}};
            });
        server = m_source.get();
        m_source->hostName = "fileserver";
        // Declared before the dialog, which is given its address, so that it is destroyed after
        // it.
        ScriptedStore store;
        store.refusal = refusal.toStdString();
        // The first fill presents no password "right" and is refused, so the dialog starts with an
        // empty list.
        auto dlg = Shown();
        dlg->SetCredentialSources(&store, [] { return false; });
        // Shows that Connect As opened and was filled in; otherwise the test could go on with a
        // login nobody typed.
        bool filled = false;
        connect(dlg.get(), &CLanscryDlg::connectAsOpening, this, [&] {
            // The signal comes before the modal dialog is up. The zero timer waits for that
            // dialog's own event loop, where it is the active modal widget. The references to the
            // test's locals hold because OnConnectAs() has not returned yet.
            QTimer::singleShot(0, [&] {
                auto* connectAs = qobject_cast<ConnectAsDlg*>(QApplication::activeModalWidget());
                if (!connectAs)
                    return;
                connectAs->UserEdit()->setText(QStringLiteral("alice"));
                connectAs->DomainEdit()->setText(QStringLiteral("WORKGROUP"));
                connectAs->PasswordEdit()->setText(password);
                connectAs->RememberCheck()->setChecked(remember);
                filled = true;
                // Ends the modal loop, so that OnConnectAs() goes on to list with this login.
                connectAs->accept();
            });
        });
        // Closes a dialog that is still open after 30 seconds, so the test fails instead of
        // hanging. It captures nothing, because it can fire after this row has ended.
        QTimer::singleShot(30000, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->reject();
        });
        // Drops what the first fill recorded, so the count below covers Connect As alone.
        m_source->logins.clear();
        dlg->OnConnectAs();
        QVERIFY(filled);
        QCOMPARE(List(*dlg)->Note(), note);
        QCOMPARE(List(*dlg)->GetItemCount(), password == QLatin1String("right") ? 1 : 0);
        QCOMPARE(store.saved, saved);
        // The given login alone, then the source's own choice again.
        QCOMPARE(m_source->logins.size(), size_t(2));
        // The order matters: the typed login comes first, then an entry without one. The refused
        // rows expect the same pair, so the source is put back after a failure too.
        QVERIFY(m_source->logins[0]);
        QCOMPARE(m_source->logins[0]->user, std::string("alice"));
        QCOMPARE(m_source->logins[0]->domain, std::string("WORKGROUP"));
        QVERIFY(!m_source->logins[1]);
        // Checked for every row: the dialog keeps the login for this machine even when it was
        // refused or not remembered.
        QVERIFY(dlg->Logins().Find(u"fileserver"));
    }

    void aLongListScrollsToShowTheNoteBelowItsLastRow()
    {
        m_source->servers[u"FILESERVER"] = Shares(300);
        // Calls start at 0, 100 and 200, and the third fails, which leaves 200 of the 300 shares:
        // far more than fit in the window.
        m_source->batchSize = 100;
        m_source->failFrom = 200;
        m_source->failure = {ShareCause::NoAnswer, "NT_STATUS_IO_TIMEOUT", false};
        auto dlg = Shown();
        ShareListCtrl* list = List(*dlg);
        QCOMPARE(list->GetItemCount(), 200);
        // Below the visible rows at first.
        QVERIFY(list->NoteRect().top() > list->viewport()->height());
        // The scroll range has to leave room for the note under the last row; a range that ended
        // at the rows would keep it out of view.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QApplication::processEvents();
        // Read again after scrolling, because both rectangles are relative to the viewport and
        // move with its contents.
        const QRect rect = list->NoteRect();
        const QRect last = LastRowRect(list);
        QVERIFY2(list->viewport()->rect().contains(last), "the last row is in view");
        QVERIFY2(list->viewport()->rect().contains(rect), "the whole note is in view");
        QVERIFY(rect.top() > last.bottom());
        QVERIFY(InkIn(list, rect) > 20);
    }
};

QTEST_MAIN(LanscryReasonTest)
#include "LanscryReasonTest.moc"
