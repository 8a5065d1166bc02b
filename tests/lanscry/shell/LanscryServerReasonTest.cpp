// SPDX-License-Identifier: GPL-3.0-or-later
// The reason line of Lanscry's dialog against real smbd configurations
// (tests/support/smbd-fixture.sh encrypt|ntlmoff|smb1), over the listing
// helper as the program lists: one table, each row run inside its own
// fixture, anonymous or with a login given through Connect As. A machine
// text that names a port other than 445 is refused before any listing, in
// every fixture. Runs on the offscreen platform.
#include "lanscry/ConnectAsDlg.h"
#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/ListingWait.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/ShareRow.h"
#include "lanscry/ShareRows.h"
#include "netapi/HelperShareSource.h"
#include "shares/CompareShares.h"

#include <QLineEdit>
#include <QTimer>
#include <QtTest>

namespace {

// Forwards to the listing helper's source and counts the enumeration calls.
class CountingSource final : public ShareSource {
public:
    // The inner source is borrowed by reference, so whoever builds this wrapper has to keep that
    // source alive for as long as the wrapper is used.
    explicit CountingSource(ShareSource& inner) : m_inner(inner) {}
    std::uint32_t NetShareEnum(const std::u16string& server, const ShareInfo2** buffer,
                               std::uint32_t* entriesRead, std::uint32_t* totalEntries,
                               std::uint32_t* resumeHandle) override
    {
        // Counted before the call is forwarded, so an enumeration that fails counts too. The port
        // row depends on this: an unchanged count means that no listing was even tried.
        ++calls;
        return m_inner.NetShareEnum(server, buffer, entriesRead, totalEntries, resumeHandle);
    }
    // The buffer came from the inner source, so it has to go back to that same source; the wrapper
    // allocates nothing.
    void NetApiBufferFree(const ShareInfo2* buffer) override { m_inner.NetApiBufferFree(buffer); }
    bool HostName(std::string& name) override { return m_inner.HostName(name); }
    ShareFailure LastFailure() const override { return m_inner.LastFailure(); }
    void PresentLogin(std::optional<Login> login) override { m_inner.PresentLogin(login); }
    bool SelectLevel(std::uint32_t level) override { return m_inner.SelectLevel(level); }

    int calls = 0;

private:
    ShareSource& m_inner;
};

// Anonymous rows go through OnRefresh; FixtureUser rows go through OnConnectAs with the login from
// LANSCRY_USER and LANSCRY_PASSWORD.
enum class Caller { Anonymous, FixtureUser };

// The leading space joins the hint to the sentence before it. As the last of a row's note parts it
// also switches on the endsWith check in reasonLine, so the rows must use this constant and not a
// copy of its text.
const QString kHint = QStringLiteral(" To log on, choose Connect As... in the context menu.");

}  // namespace

class LanscryServerReasonTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase keeps QtTest from running the test functions, so the last else in
        // reasonLine_data can take the fixture to be smb1.
        const QString fixture = qEnvironmentVariable("LANSCRY_FIXTURE");
        if (fixture != QLatin1String("encrypt") && fixture != QLatin1String("ntlmoff") &&
            fixture != QLatin1String("smb1"))
            QSKIP("runs inside tests/support/smbd-fixture.sh encrypt|ntlmoff|smb1");
    }

    void reasonLine_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<Caller>("caller");
        // The note holds each part, in order; rows: the shares listed.
        QTest::addColumn<QStringList>("noteParts");
        QTest::addColumn<QStringList>("rows");
        const QString fixture = qEnvironmentVariable("LANSCRY_FIXTURE");
        const QString user = qEnvironmentVariable("LANSCRY_USER");
        const QString server = QStringLiteral("127.0.0.1");
        if (fixture == QLatin1String("encrypt")) {
            QTest::newRow("encrypt, anonymous")
                << server << Caller::Anonymous
                << QStringList{QStringLiteral("No shares: the machine requires a login: it "
                                              "refused an anonymous session"),
                               kHint}
                << QStringList{};
            // An empty part list is a check in itself: reasonLine then requires the note to be
            // empty.
            QTest::newRow("encrypt, the fixture's login")
                << server << Caller::FixtureUser << QStringList{}
                << QStringList{QStringLiteral("IPC$"), QStringLiteral("private")};
        } else if (fixture == QLatin1String("ntlmoff")) {
            QTest::newRow("ntlmoff, the fixture's login")
                << server << Caller::FixtureUser
                << QStringList{QStringLiteral("No shares: the machine takes no NTLM logon (a user "
                                              "name and password), for the user %1.")
                                   .arg(user),
                               kHint}
                << QStringList{};
            QTest::newRow("ntlmoff, anonymous")
                << server << Caller::Anonymous << QStringList{}
                << QStringList{QStringLiteral("IPC$"), QStringLiteral("public")};
        } else {
            QTest::newRow("smb1, anonymous")
                << server << Caller::Anonymous
                << QStringList{QStringLiteral("No shares: the machine speaks only SMB1, the old "
                                              "protocol that the Samba client settings refuse")}
                << QStringList{};
        }
        // Not listed at all: the client library would reach the fixture's
        // server on 445 and list it (or refuse for its own reason).
        QTest::newRow("port 4455")
            << QStringLiteral("smb://127.0.0.1:4455/") << Caller::Anonymous
            << QStringList{QStringLiteral("No shares: the client library connects to port 445 "
                                          "only, and the address names another port (port "
                                          "4455).")}
            << QStringList{};
    }

    void reasonLine()
    {
        QFETCH(QString, machine);
        QFETCH(Caller, caller);
        QFETCH(QStringList, noteParts);
        QFETCH(QStringList, rows);

        // Declaration order matters here: the helper source is destroyed after the counting
        // wrapper that refers to it, and both outlive the dialog in the inner block.
        HelperShareSource helper(LANSCRY_TEST_HELPER, WaitReadableInEventLoop);
        CountingSource source(helper);
        {
            CLanscryDlg dlg(source);
            dlg.SetCredentialSources(nullptr, [] { return false; });
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            auto* list = static_cast<ShareListCtrl*>(dlg.GetDlgItem(IDC_SHARE_LIST));
            dlg.m_machine = machine;
            dlg.UpdateData(false);
            // Taken after the dialog is shown, so enumerations made while it opened are left out.
            // If opening made one call, the port row must still read 1 at the end and the other
            // rows at least 2.
            const int callsBefore = source.calls;
            if (caller == Caller::Anonymous) {
                dlg.OnRefresh();
            } else {
                bool filled = false;
                // The signal arrives before the login dialog can be filled in, so the work is put
                // off with a zero timer. The timer fires once the dialog's own event loop runs,
                // when that dialog is the active modal widget.
                const QMetaObject::Connection hook =
                    connect(&dlg, &CLanscryDlg::connectAsOpening, this, [&] {
                        QTimer::singleShot(0, [&] {
                            auto* connectAs =
                                qobject_cast<ConnectAsDlg*>(QApplication::activeModalWidget());
                            // With another modal widget, or none, nothing is typed and `filled`
                            // stays false, which fails the row after OnConnectAs returns.
                            if (!connectAs)
                                return;
                            connectAs->UserEdit()->setText(qEnvironmentVariable("LANSCRY_USER"));
                            connectAs->PasswordEdit()->setText(
                                qEnvironmentVariable("LANSCRY_PASSWORD"));
                            filled = true;
                            connectAs->accept();
                        });
                    });
                // OnConnectAs blocks while a modal dialog is open, so a dialog that nobody answers
                // would hang the run. After 30 seconds this rejects whichever dialog is modal. It
                // captures no locals, because it can fire after this row has ended.
                QTimer::singleShot(30000, [] {
                    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                        d->reject();
                });
                dlg.OnConnectAs();
                // The hook holds `filled` by reference, and that variable ends with this branch
                // while the dialog lives on.
                disconnect(hook);
                QVERIFY2(filled, "the Connect As dialog was not filled in");
            }

            // Read without waiting: the test relies on both handlers returning only when the
            // listing is over.
            const QString note = list->Note();
            std::printf("[ measured ] %s: %d rows, note \"%s\"\n", qPrintable(machine),
                        list->GetItemCount(), qPrintable(note));
            // Names are collected from top to bottom and compared as a list, so a wrong order
            // fails just as a missing or extra share does.
            QStringList names;
            for (int i = 0; i < list->GetItemCount(); ++i)
                names << list->GetRow(i)->text(kNameColumn);
            QCOMPARE(names, rows);
            if (noteParts.isEmpty())
                QCOMPARE(note, QString());
            // Each search starts where the last match ended, so parts must come in order without
            // overlapping, while other text may stand between them. For the anonymous encrypt row,
            // the first part is 72 characters long; found at 0, it moves `at` to 72, and the hint
            // must start there or later.
            qsizetype at = 0;
            for (const QString& part : noteParts) {
                const qsizetype found = note.indexOf(part, at);
                QVERIFY2(
                    found >= 0,
                    qPrintable(
                        QStringLiteral("\"%1\" not in \"%2\" after %3").arg(part, note).arg(at)));
                at = found + part.size();
            }
            // The search above accepts trailing text after the last part; for rows that end in the
            // hint, this rules it out.
            if (!noteParts.isEmpty() && noteParts.last() == kHint)
                QVERIFY(note.endsWith(kHint));
            // The port row is recognised by its machine text, and its count must not have moved.
            // For the other rows a higher count proves that the note and rows come from a new
            // listing.
            if (machine.contains(QStringLiteral(":4455")))
                QCOMPARE(source.calls, callsBefore);
            else
                QVERIFY(source.calls > callsBefore);
            dlg.reject();
        }
        // Checked only after the block has destroyed the dialog and its list; a record still alive
        // here was not released.
        QCOMPARE(ShareRows::LiveRecords(), 0);
    }
};

QTEST_MAIN(LanscryServerReasonTest)
#include "LanscryServerReasonTest.moc"
